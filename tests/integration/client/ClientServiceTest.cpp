// The client services against a real server: restores that say what they
// could not include and start nothing when nothing could be, a named task
// that is whole before the task list shares it, a removal that never
// leaves a run going, the share area's owner test, the object record of a
// changed folder sync.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ClientOnServer.h"
#include "ServerProcess.h"
#include "client/AccountService.h"
#include "client/ShareAreaService.h"
#include "client/StoreBrowser.h"
#include "client/TaskService.h"
#include "client/Unit_Login.h"
#include "client/Unit_PublicInfo.h"
#include "mail/QorWithMCDefine.h"
#include "platform/AutoRun.h"
#include "platform/MemoryRegistry.h"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ClientServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    server.AddUser("ann", "pw");
    server.AddUser("bob", "pw");
    source = server.DataDir().parent_path() / "source";
    target = server.DataDir().parent_path() / "target";
    fs::create_directories(source / "docs");
    fs::create_directories(target);
    for (int i = 0; i < 3; ++i)
      std::ofstream(source / "docs" / ("f" + std::to_string(i) + ".txt")) << "file " << i;
    info = SignIn("ann");
  }

  std::unique_ptr<TPublicInfo> SignIn(const std::string& user, TPacing pacing = TPacing::Fast) {
    auto made = std::make_unique<TPublicInfo>(
        TPublicInfoDeps{registry, autoRun, network, notes, "/opt/solvane/solvane", {}});
    TSettings s = made->Settings();
    s.Host = "127.0.0.1";
    s.Port = static_cast<std::uint16_t>(server.Port());
    s.UserCode = user;
    s.UserPwd = "pw";
    s.Pacing = pacing;
    made->SetSettings(s);
    EXPECT_TRUE(Login(*made));
    return made;
  }

  TTaskContent BackupOf(const fs::path& path, bool folder = true) {
    TTaskContent content;
    content.Kind = kKindFileBackup;
    content.Files.push_back({path.string(), static_cast<std::uint8_t>(folder ? 1 : 0), -1, -1, -1});
    return content;
  }

  // Runs a one-off backup of the docs folder to its end; the run's row of
  // the log.
  TRunLogRow BackedUpRun() {
    const TStartResult started = TTaskService(*info).StartOneOff(BackupOf(source / "docs"));
    EXPECT_TRUE(started.Ok());
    EXPECT_TRUE(WaitUntil([&] { return !info->Tasks().FindTask(started.TaskID); }));
    const auto runs = TStoreBrowser(*info).Runs(0, 0xFFFFFFFFu);
    EXPECT_TRUE(runs.Ok());
    EXPECT_FALSE(runs.value.empty());
    return runs.value.empty() ? TRunLogRow{} : runs.value.back();
  }

  // A named backup of the docs folder with 200 more files, for a user
  // signed in again with the standard pacing: its run lasts a while.
  std::int32_t SavedLongTask() {
    for (int i = 0; i < 200; ++i)
      std::ofstream(source / "docs" / ("g" + std::to_string(i) + ".txt")) << "more " << i;
    info = SignIn("ann", TPacing::Standard);
    TTaskSettings settings;
    settings.Name = "docs";
    const TSaveResult saved = TTaskService(*info).SaveNewTask(settings, BackupOf(source / "docs"));
    EXPECT_TRUE(saved.Ok()) << saved.Status.Describe();
    return saved.TaskID;
  }

  TRestoreTarget IntoTarget() {
    TRestoreTarget t;
    t.Folder = target.string();
    return t;
  }

  TServerProcess server;
  fs::path source, target;
  TMemoryRegistry registry;
  TXdgAutoRun autoRun{fs::temp_directory_path().string()};
  TFixedNetwork network;
  TQuietNotes notes;
  std::unique_ptr<TPublicInfo> info;
};

TEST_F(ClientServices, RestoreFromRunNamesAFolderWhoseListingFailedAndStartsNothingWithoutFiles) {
  const TRunLogRow run = BackedUpRun();
  const auto folders = TStoreBrowser(*info).RunFolders(run.TaskID, run.SessionID);
  ASSERT_TRUE(folders.Ok());
  ASSERT_EQ(folders.value.size(), 1u);
  const std::string folder = folders.value[0];
  const auto files = TStoreBrowser(*info).RunFiles(run.TaskID, run.SessionID, folder);
  ASSERT_TRUE(files.Ok());
  ASSERT_EQ(files.value.size(), 3u);

  // With the server gone the folder's listing fails.
  server.Stop();
  const std::size_t tasksBefore = info->Tasks().Count();
  TRunRestoreOrder onlyFolder{
      kKindFileBackup, run.TaskID, run.SessionID, {{folder, true, "", -1, -1}}, IntoTarget()};
  const TRestoreStart none = TStoreBrowser(*info).RestoreFromRun(onlyFolder);
  EXPECT_EQ(none.Refusal, TRestoreRefusal::Empty);
  EXPECT_TRUE(none.Started.empty());
  ASSERT_EQ(none.LeftOut.size(), 1u);
  EXPECT_EQ(none.LeftOut[0].Reason, TLeftOutReason::FolderNotListed);
  EXPECT_EQ(none.LeftOut[0].Name, folder);
  EXPECT_EQ(info->Tasks().Count(), tasksBefore) << "nothing started";

  // A ticked file still goes; the folder is named as left out.
  const TRunLogObject& f = files.value[0];
  TRunRestoreOrder both = onlyFolder;
  both.Ticked.push_back({folder, false, f.ObjectName, f.ObjectSize, f.ObjectDate});
  const TRestoreStart some = TStoreBrowser(*info).RestoreFromRun(both);
  EXPECT_FALSE(some.Refused());
  ASSERT_EQ(some.Started.size(), 1u);
  EXPECT_TRUE(some.Started[0].Ok());
  ASSERT_EQ(some.LeftOut.size(), 1u);
  EXPECT_EQ(some.LeftOut[0].Reason, TLeftOutReason::FolderNotListed);
  TTaskService(*info).StopTask(some.Started[0].TaskID);
}

TEST_F(ClientServices, RestoreFromRunBringsEveryFileOfATickedFolderBack) {
  const TRunLogRow run = BackedUpRun();
  const auto folders = TStoreBrowser(*info).RunFolders(run.TaskID, run.SessionID);
  ASSERT_TRUE(folders.Ok() && folders.value.size() == 1u);
  const TRestoreStart start =
      TStoreBrowser(*info).RestoreFromRun({kKindFileBackup,
                                           run.TaskID,
                                           run.SessionID,
                                           {{folders.value[0], true, "", -1, -1}},
                                           IntoTarget()});
  ASSERT_EQ(start.Started.size(), 1u);
  ASSERT_TRUE(start.Started[0].Ok());
  EXPECT_TRUE(start.LeftOut.empty());
  EXPECT_TRUE(WaitUntil([&] { return !info->Tasks().FindTask(start.Started[0].TaskID); }));
  int restored = 0;
  for (const auto& e : fs::recursive_directory_iterator(target)) restored += e.is_regular_file();
  EXPECT_EQ(restored, 3);
}

TEST_F(ClientServices, MailFilesWhoseNamesDoNotParseAreNamedAndAloneStartNothing) {
  struct TCase {
    std::vector<std::string> names;
    std::size_t started;
    std::size_t leftOut;
  };
  const TCase cases[] = {
      {{"notes.txt", "7.eml"}, 0, 2},
      {{"7-12.eml", "notes.txt"}, 1, 1},
  };
  for (const TCase& c : cases) {
    TRunRestoreOrder order{kKindMailClient, 1, 1, {}, IntoTarget()};
    for (const std::string& name : c.names) order.Ticked.push_back({"/Foxmail/0/", false, name});
    const std::size_t before = info->Tasks().Count();
    const TRestoreStart start = TStoreBrowser(*info).RestoreFromRun(order);
    EXPECT_EQ(start.Started.size(), c.started) << c.names[0];
    EXPECT_EQ(start.Refused(), c.started == 0) << c.names[0];
    ASSERT_EQ(start.LeftOut.size(), c.leftOut) << c.names[0];
    for (const TLeftOut& left : start.LeftOut)
      EXPECT_EQ(left.Reason, TLeftOutReason::MailNameUnreadable);
    if (c.started == 0) EXPECT_EQ(info->Tasks().Count(), before);
    for (const TStartResult& s : start.Started) {
      ASSERT_TRUE(s.Task);
      auto lock = s.Task->Lock();
      ASSERT_EQ(s.Task->MCInfo.MCFolders.size(), 1u);
      EXPECT_EQ(s.Task->MCInfo.MCFolders[0]->FolderID, 7);
      EXPECT_EQ(s.Task->MCInfo.MCFolders[0]->ParentID, 0);
      TTaskService(*info).StopTask(s.TaskID);
    }
  }
}

TEST_F(ClientServices, AMailClientWhoseFoldersCannotBeListedIsNamedAndNothingStarts) {
  // bob granted ann nothing: his mail store's listing is refused.
  TRestoreOrder order;
  order.TaskKind = kKindMailClient;
  order.MailKind = kMCKindFoxmail;
  order.WholeMailClient = true;
  order.Target = IntoTarget();
  const std::size_t before = info->Tasks().Count();
  const TRestoreStart start = TStoreBrowser(*info, "bob").StartRestores({order});
  EXPECT_EQ(start.Refusal, TRestoreRefusal::Empty);
  ASSERT_EQ(start.LeftOut.size(), 1u);
  EXPECT_EQ(start.LeftOut[0].Reason, TLeftOutReason::MailClientNotListed);
  EXPECT_EQ(start.LeftOut[0].Name, "Foxmail");
  EXPECT_FALSE(start.LeftOut[0].Status.Ok());
  EXPECT_EQ(info->Tasks().Count(), before);
}

TEST_F(ClientServices, ANamedMailTaskHoldsItsSelectionWhenTheTaskListFirstShowsIt) {
  TTaskContent content;
  content.Kind = kKindMailClient;
  content.Mail.Kind = kMCKindFoxmail;
  auto folder = std::make_shared<TQorMCFolderObject>();
  folder->FolderID = 5;
  folder->ParentID = 0;
  folder->IsSelected = true;
  content.Mail.Folders.push_back(folder);
  TTaskSettings settings;
  settings.Name = "mail every day";

  // The dispatcher reads the list from its own thread: so does this watcher.
  std::atomic<bool> done{false}, seenEmpty{false}, seen{false};
  std::thread watcher([&] {
    while (!done) {
      for (const auto& t : info->Tasks().Snapshot()) {
        if (t->TaskName != settings.Name) continue;
        auto lock = t->Lock();
        seen = true;
        if (t->MCInfo.MCFolders.empty()) seenEmpty = true;
      }
    }
  });
  const TSaveResult saved = TTaskService(*info).SaveNewTask(settings, content);
  EXPECT_TRUE(WaitUntil([&] { return seen.load(); }, 10s));
  done = true;
  watcher.join();
  ASSERT_TRUE(saved.Ok()) << saved.Status.Describe();
  EXPECT_FALSE(seenEmpty) << "the list showed the task before its selection";
  const auto stored = api::TaskGetMCObject(info->Pool(), saved.TaskID);
  ASSERT_TRUE(stored.Ok());
  ASSERT_EQ(stored.value.size(), 1u);
  EXPECT_EQ(stored.value[0].MCFolderID, 5);
}

TEST_F(ClientServices, ASaveThatFailsLeavesNoTaskInTheList) {
  TTaskSettings settings;
  settings.Name = "docs";
  server.Stop();
  const TSaveResult saved = TTaskService(*info).SaveNewTask(settings, BackupOf(source / "docs"));
  EXPECT_EQ(saved.FailedStep, TSaveStep::Definition);
  EXPECT_FALSE(saved.Status.Ok());
  for (const auto& t : info->Tasks().Snapshot()) EXPECT_NE(t->TaskName, "docs");
}

TEST_F(ClientServices, RemovingATaskThatWasStartedMeanwhileStopsItsRunFirst) {
  const std::int32_t id = SavedLongTask();
  TTaskService tasks(*info);
  const TTaskObjectPtr task = tasks.FindTask(id);
  ASSERT_TRUE(task);

  // Started, as the dispatcher starts a due task, and not yet current: the
  // first check lets the removal go on.
  ASSERT_TRUE(task->RequestStart(true, info->Now()));
  const TRemoveResult removed = tasks.RemoveTask(id);
  ASSERT_TRUE(removed.Ok()) << static_cast<int>(removed.Failure);
  EXPECT_TRUE(removed.StoppedRun);
  EXPECT_NE(info->CurrentTask(), task);
  EXPECT_NE(task->State(), kStateRunning);
  EXPECT_NE(task->State(), kStateWaiting);
  EXPECT_FALSE(tasks.FindTask(id));
  // And it stays stopped.
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(info->CurrentTask(), task);
}

TEST_F(ClientServices, TheRunningTaskIsNotRemoved) {
  const std::int32_t id = SavedLongTask();
  TTaskService tasks(*info);
  ASSERT_TRUE(tasks.StartTask(id).Ok());
  ASSERT_TRUE(WaitUntil([&] { return info->CurrentTask() == tasks.FindTask(id); }));
  EXPECT_EQ(tasks.RemoveTask(id).Failure, TRemoveFailure::Running);
  EXPECT_TRUE(tasks.FindTask(id));
  tasks.StopTask(id);
}

TEST_F(ClientServices, ANewShareFolderGoesIntoOnesOwnFolderWhateverTheCaseOfTheOwner) {
  TShareAreaService share(*info);
  TShareFolderFields top;
  top.Name = "team";
  const auto made = share.NewFolder(top, "");
  ASSERT_TRUE(made.Ok()) << made.Status.Describe();
  struct TCase {
    const char* parentOwner;
    TShareCallResult result;
  };
  const TCase cases[] = {{"ann", TShareCallResult::kOk},
                         {"ANN", TShareCallResult::kOk},
                         {"bob", TShareCallResult::kForbidden}};
  int n = 0;
  for (const TCase& c : cases) {
    TShareFolderFields sub;
    sub.ParentFolderID = made.Value;
    sub.Name = "sub" + std::to_string(++n);
    EXPECT_EQ(share.NewFolder(sub, c.parentOwner).Result, c.result) << c.parentOwner;
  }
  const auto folders = share.Folders();
  ASSERT_TRUE(folders.Ok());
  EXPECT_EQ(folders.Value.size(), 3u);
  TShareFolderEntry upper = folders.Value[0];
  upper.Owner = "ANN";
  EXPECT_TRUE(share.IsMine(upper));
}

TEST_F(ClientServices, AChangedFolderSyncKeepsItsFolderAsAFolder) {
  TTaskService tasks(*info);
  TTaskContent content;
  content.Kind = kKindFileSync;
  content.Files.push_back({(source / "docs").string(), 1, -1, -1, -1});
  TTaskSettings settings;
  settings.Name = "mirror";
  const TSaveResult saved = tasks.SaveNewTask(settings, content);
  ASSERT_TRUE(saved.Ok()) << saved.Status.Describe();
  settings.Name = "mirror docs";
  const TSaveResult changed = tasks.UpdateTask(saved.TaskID, settings, content);
  ASSERT_TRUE(changed.Ok()) << changed.Status.Describe();
  const auto stored = api::TaskGetFileObject(info->Pool(), saved.TaskID);
  ASSERT_TRUE(stored.Ok());
  ASSERT_EQ(stored.value.size(), 1u);
  EXPECT_TRUE(stored.value[0].IsFolder);
  EXPECT_EQ(tasks.FindTask(saved.TaskID)->TaskName, "mirror docs");
}

TEST_F(ClientServices, APermissionRequestKeepsItsLineBreaksBothWays) {
  // Permissions between users are asked for in the secure mode.
  ASSERT_EQ(server.Admin({"auth", "mode", "1"}).exitCode, 0);
  info = SignIn("ann");
  const std::string comment = "first line\r\nsecond line";
  ASSERT_TRUE(TAccountService(*info).AskToView("bob", comment, "why\r\nnow"));
  auto bob = SignIn("bob");
  const auto pending = TAccountService(*bob).PendingRequests();
  ASSERT_TRUE(pending.Ok()) << pending.status.Describe();
  ASSERT_EQ(pending.value.size(), 1u);
  EXPECT_EQ(pending.value[0].Sender, "ann");
  EXPECT_EQ(pending.value[0].Comment, comment);
  EXPECT_EQ(pending.value[0].Context, "why\r\nnow");
  ASSERT_TRUE(TAccountService(*bob).AnswerRequest("ann", pending.value[0].SendDate, true));
  const auto viewable = TAccountService(*info).Viewable();
  ASSERT_TRUE(viewable.Ok());
  ASSERT_EQ(viewable.value.size(), 1u);
  EXPECT_EQ(viewable.value[0].UCode, "bob");
}

}  // namespace
}  // namespace solvane::testing
