#include "ui/backup/TForm_BR_MCBackup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "client/FileTaskSaving.h"
#include "client/MailSelection.h"
#include "client/ServiceTypes.h"
#include "client/Unit_PublicInfo.h"
#include "tasks/TTaskObject_File.h"
#include "ui/backup/FileTaskScreen.h"
#include "ui/backup/MailPicker.h"
#include "ui/shell/QorWithUIMsnMsg.h"
#include "ui/shell/ScreenCall.h"
#include "ui/shell/ToolScreenParts.h"
#include "ui/shell/UiShell.h"

namespace solvane {

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TForm_BR_MCBackup::TForm_BR_MCBackup(TUiShell& shell, QWidget* parent)
    : TQorEmbeddedScreen(shell, parent), m_calls(new TScreenCalls(this)) {
  auto* title = NewScreenHeading(U("邮 件 备 份"), this);
  m_help = new QLabel(QString("<a href=\"help\">%1</a>").arg(U("不明白邮件备份?请点击这里")), this);
  m_help->setObjectName("HelpLink");
  m_help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(m_help, &QLabel::linkActivated, this, [this] { Shell().ShowHelpPopup(1, 300); });
  auto* header = new QHBoxLayout;
  header->addWidget(title);
  header->addStretch(1);
  header->addWidget(m_help);

  m_picker = new TMailPicker(shell.Info(), false, this);

  m_runNow = new QPushButton(U("立即执行"), this);
  m_runNow->setObjectName("RunNowButton");
  m_saveAsTask = new QPushButton(U("保存为任务"), this);
  m_saveAsTask->setObjectName("SaveAsTaskButton");
  connect(m_runNow, &QPushButton::clicked, this, &TForm_BR_MCBackup::RunNow);
  connect(m_saveAsTask, &QPushButton::clicked, this, &TForm_BR_MCBackup::SaveAsTask);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_runNow);
  buttons->addWidget(m_saveAsTask);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(m_picker, 1);
  layout->addLayout(buttons);
  // A save works on the ticks as they were: ticking on meanwhile is fine.
  m_calls->SetHeld({m_runNow, m_saveAsTask});
  // While the stores are read the buttons wait: the ticks are not there yet.
  m_picker->HoldWhileReading({m_runNow, m_saveAsTask});
}

void TForm_BR_MCBackup::showEvent(QShowEvent* event) {
  TQorEmbeddedScreen::showEvent(event);
  // Outlook is never installed here: the first client that is takes its
  // place, without a note.
  if (!event->spontaneous() && !m_shown) {
    m_shown = true;
    m_picker->ChooseFirstInstalled();
  }
}

bool TForm_BR_MCBackup::TakeSelection(TMailSelection& selection) {
  selection = m_picker->Selection();
  if (selection.Empty()) ShowNote(U("没有选中任何邮件对象!"), 2);
  return !selection.Empty();
}

void TForm_BR_MCBackup::RunNow() {
  TMailSelection selection;
  if (!TakeSelection(selection)) return;
  TButtonsOff off(m_runNow, m_saveAsTask);
  TPublicInfo& info = Shell().Info();
  const std::int32_t taskId = info.Tasks().NewTaskID(info.Now());
  TTaskObjectPtr task =
      taskId < 0 ? nullptr : CreateTaskObject(kKindMailClient, 0, info.UserCode());
  if (!task) {
    ShowNote(U("保存临时任务失败!"), 2);
    return;
  }
  task->TaskID = taskId;
  task->IsTemporary = true;
  task->CreateDate = info.Now();
  task->TaskName = U("临时任务").toStdString() + std::to_string(taskId);
  // Filled before the list shares it with the engine.
  task->MCInfo.MCKind = selection.Kind;
  task->MCInfo.MCFolders = selection.Folders;
  info.Tasks().Add(task);
  if (!info.Tasks().RequestStart(taskId, false, info.Now())) {
    info.Tasks().Remove(task.get());
    ShowNote(U("启动任务") + TaskIdText(taskId) + U("失败!"), 2);
    return;
  }
  ShowNote(U("任务") + TaskIdText(taskId) + U("已启动,请到执行区查看详情..."), 0);
  m_picker->ClearSelection();
}

namespace {

// What the save of a named mail task did on the server (on a worker).
struct TMailTaskSaved {
  std::int32_t TaskID = -1;
  std::string Name;
  bool Connected = true;
  bool Inserted = false;
  bool ContentSent = false;
  bool RolledBack = true;
};

// Inserts the task and sends its selection; a task whose selection did not
// reach the server is removed again (it must not run half defined).
TMailTaskSaved SaveMailTask(TPublicInfo& info, const TTaskObjectPtr& task,
                            const TMailSelection& selection) {
  TMailTaskSaved saved{task->TaskID, task->TaskName};
  if (!api::HasConnectedConnection(info.Pool())) {
    saved.Connected = false;
    return saved;
  }
  if (!InsertTaskOnServer(info, *task)) return saved;
  saved.Inserted = true;
  saved.ContentSent = SendMailSelectionRecords(info, task->TaskID, selection).Ok();
  // The list (and so the dispatcher) sees the task only once its selection
  // is stored and it carries it.
  if (saved.ContentSent) {
    {
      auto lock = task->Lock();
      task->MCInfo.MCKind = selection.Kind;
      task->MCInfo.MCFolders = selection.Folders;
    }
    info.Tasks().Add(task);
    return saved;
  }
  saved.RolledBack = api::TaskRemove(info.Pool(), CallerOf(info), task->TaskID).Ok();
  return saved;
}

}  // namespace

void TForm_BR_MCBackup::SaveAsTask() {
  TMailSelection selection;
  if (!TakeSelection(selection)) return;
  TPublicInfo& info = Shell().Info();
  const TNamedTaskAsked asked = AskNamedTask(info, kKindMailClient, m_runNow, m_saveAsTask, this);
  if (asked.Cancelled) return;
  const TTaskObjectPtr task = asked.Task;
  const bool run = asked.Run;
  if (!task) {
    ShowNote(U("保存邮件任务信息失败!"), 2);
    return;
  }
  m_calls->RunCommand<TMailTaskSaved>(
      [&info, task, selection] { return SaveMailTask(info, task, selection); },
      [this, run, edits = m_picker->Edits()](TMailTaskSaved& saved) {
        if (!saved.Connected) ShowNote(U("网络连接不存在或者未连接上服务器!"), 2);
        if (!saved.Inserted) {
          ShowNote(U("保存邮件任务信息失败!"), 2);
          return;
        }
        if (!saved.ContentSent) {
          ShowNote(U("发送邮件任务内容失败!"), 2);
          if (!saved.RolledBack)
            ShowNote(U("未保存完整的任务[") + QString::fromStdString(saved.Name) +
                         U("]未能从服务器删除,请到任务列表中删除!"),
                     2);
          return;
        }
        ShowNote(U("保存任务信息成功!"), 0);
        if (run) Start(saved.TaskID);
        // Ticks made while the save ran are a new choice: they stay.
        if (m_picker->Edits() == edits) m_picker->ClearSelection();
      });
}

void TForm_BR_MCBackup::Start(std::int32_t taskId) {
  TPublicInfo& info = Shell().Info();
  if (info.Tasks().RequestStart(taskId, false, info.Now()))
    ShowNote(U("任务") + TaskIdText(taskId) + U("已启动,请到执行区查看详情..."), 0);
  else
    ShowNote(U("启动任务") + TaskIdText(taskId) + U("失败!"), 2);
}

}  // namespace solvane
