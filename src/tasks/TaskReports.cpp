#include "tasks/TaskReports.h"

#include <functional>

#include "tasks/EngineContext.h"
#include "tasks/TaskLocalPaths.h"
#include "api/TaskApi.h"

namespace solvane {

namespace {

constexpr int kReportAttempts = 4;
constexpr std::size_t kErrorBatch = 10;

// What the reports send of a task, read once under its lock.
struct TReportHead {
  api::TRunHead Run;
  std::string Comment;
};

TReportHead HeadOf(IEngineContext& ctx, const TTaskObject& task) {
  const std::string userCode = task.RunUser(ctx);
  auto lock = task.Lock();
  return {{userCode, task.TaskID, task.TaskName, task.TaskKind, task.TaskDirection,
           task.SessionID, task.IsTemporary},
          task.Comment};
}

bool SendWithAttempts(const std::function<api::TApiStatus()>& send) {
  for (int attempt = 0; attempt < kReportAttempts; ++attempt)
    if (send()) return true;
  return false;
}

api::TRunCounters CountersOf(TTaskObject& task) {
  const TPostBagCounters& c = task.PostBag.Counters();
  api::TRunCounters r;
  r.FolderTotalCount = task.FolderList.FolderTotalCount();
  r.FolderCount = static_cast<std::int64_t>(task.FolderList.Count());
  r.TotalFileCount = c.TotalFileCount.load();
  r.TotalDoneFileSize = c.TotalDoneFileSize.load();
  r.FileWaitedCount = c.FileWaitedCount.load();
  r.FileCheckedCount = c.FileCheckedCount.load();
  r.FileCheckedAndNoChangeCount = c.FileCheckedAndNoChangeCount.load();
  r.FileCheckedAndNeedUpCount = c.FileCheckedAndNeedUpCount.load();
  r.FileDispatchedCount = c.FileDispatchedCount.load();
  r.FileDoneCount = c.FileDoneCount.load();
  r.FileErrorCount = c.FileErrorCount.load();
  r.FileFilteredCount = task.RunIssues.Count(TFileIssue::kExcluded);
  r.FileSkippedCount = task.RunIssues.Count(TFileIssue::kExistsLocally);
  // Work left when the run ends (stopped, or cut short): an interrupted
  // run, never a clean one.
  auto lock = task.Lock();
  r.FileNotDoneCount = static_cast<std::int64_t>(task.PostBag.Count());
  r.RunInterrupted = task.PostBag.Count() > 0 || task.FolderList.Count() > 0;
  return r;
}

// The name and folder of a failed item as the error report names them.
void FailedObjectPlace(const TPostBagItem& item, bool isDownload, std::string& name,
                       std::string& folder) {
  const std::string& path = item.SourcePath;
  if (isDownload) {
    const auto slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    return;
  }
  const auto separator = path.rfind(kLocalSeparator);
  name = separator == std::string::npos ? path : path.substr(separator + 1);
  folder = item.ObjectFolder;
}

// A backup whose filters or policy left out everything it found says so:
// a run that stored nothing is no clean run.
bool NoteAllExcluded(IEngineContext& ctx, TTaskObject& task) {
  const std::int64_t excluded = task.RunIssues.Count(TFileIssue::kExcluded);
  std::string name;
  {
    auto lock = task.Lock();
    if (task.TaskDirection != 0 || excluded == 0) return false;
    name = task.TaskName;
  }
  if (task.PostBag.Counters().TotalFileCount.load() > 0) return false;
  ctx.Notes().ShowNote("任务“" + name + "”结束：所选内容都被过滤规则或策略排除（" +
                           std::to_string(excluded) +
                           " 个文件或目录），没有备份任何文件。详见任务报告。",
                       kNoteWarning);
  return true;
}

}  // namespace

void NoteRunOutcome(IEngineContext& ctx, TTaskObject& task) {
  constexpr std::size_t kNamed = 3;
  if (NoteAllExcluded(ctx, task)) return;
  const std::int64_t failed = task.PostBag.Counters().FileErrorCount.load();
  const std::int64_t kept = task.RunIssues.Count(TFileIssue::kExistsLocally);
  if (failed == 0 && kept == 0) return;
  std::string names;
  std::size_t named = 0;
  for (const TRunIssue& i : task.RunIssues.Since(0)) {
    if (i.Issue == TFileIssue::kExcluded) continue;
    if (named == kNamed) {
      names += "……";
      break;
    }
    const auto slash = i.Path.find_last_of("/\\");
    names +=
        (named++ ? "、" : "") + (slash == std::string::npos ? i.Path : i.Path.substr(slash + 1));
  }
  std::string name;
  {
    auto lock = task.Lock();
    name = task.TaskName;
  }
  std::string text = "任务“" + name + "”结束：";
  if (failed > 0) text += std::to_string(failed) + " 个文件失败";
  if (kept > 0)
    text +=
        std::string(failed > 0 ? "，" : "") + std::to_string(kept) + " 个文件本地已存在，未覆盖";
  if (!names.empty()) text += "（" + names + "）";
  ctx.Notes().ShowNote(text + "。详见任务报告。", failed > 0 ? kNoteError : kNoteWarning);
}

bool ReportStart(IEngineContext& ctx, TTaskObject& task) {
  const TReportHead head = HeadOf(ctx, task);
  const api::TApiLink link(ctx.Pool());
  return SendWithAttempts([&] { return api::TaskStart(link, head.Run); });
}

bool ReportStop(IEngineContext& ctx, TTaskObject& task) {
  const TReportHead head = HeadOf(ctx, task);
  const api::TApiLink link(ctx.Pool());
  const bool sent = SendWithAttempts(
      [&] { return api::TaskStop(link, head.Run, head.Comment, CountersOf(task)); });
  if (sent && (task.ErrorBag.Count() > 0 || task.RunIssues.Count(TFileIssue::kExistsLocally) > 0))
    ReportErrors(ctx, task);
  return sent;
}

bool ReportErrors(IEngineContext& ctx, TTaskObject& task) {
  const TReportHead head = HeadOf(ctx, task);
  const bool isDownload = head.Run.TaskDirection == 1;
  const api::TApiLink link(ctx.Pool());
  bool result = true;
  std::vector<api::TRunErrorObject> batch;
  // After the failed files, the files a restore found there and did not
  // overwrite: the report names them too, with why.
  std::vector<TPostBagItemPtr> skipped;
  for (const TRunIssue& i : task.RunIssues.Since(0)) {
    if (i.Issue != TFileIssue::kExistsLocally) continue;
    auto item = std::make_shared<TPostBagItem>();
    item->SourcePath = i.Path;
    item->ObjectFolder = LocalParentFolder(i.Path);
    item->FailReason = i.Reason;
    skipped.push_back(std::move(item));
  }
  std::size_t nextSkipped = 0;
  auto takeNext = [&]() -> TPostBagItemPtr {
    if (TPostBagItemPtr failed = task.ErrorBag.TakeFirst()) return failed;
    return nextSkipped < skipped.size() ? skipped[nextSkipped++] : nullptr;
  };
  auto nothingLeft = [&] { return task.ErrorBag.Count() == 0 && nextSkipped == skipped.size(); };
  while (TPostBagItemPtr item = takeNext()) {
    api::TRunErrorObject failed;
    const bool local = nextSkipped > 0 && item == skipped[nextSkipped - 1];
    FailedObjectPlace(*item, isDownload && !local, failed.ObjectName, failed.ObjectFolder);
    failed.ObjectComment = item->FailReason;
    batch.push_back(std::move(failed));
    if (batch.size() >= kErrorBatch || nothingLeft()) {
      // After the first batch that could not be sent the rest is drained
      // unsent.
      if (result && !api::TaskErrorReport(link, head.Run, batch)) result = false;
      batch.clear();
    }
  }
  return result;
}

}  // namespace solvane
