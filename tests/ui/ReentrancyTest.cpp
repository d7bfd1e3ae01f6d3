// A second click while a screen's server call is on its way: the server
// answers late (a delaying relay in front of it), the user clicks on, and
// nothing crashes, no restore reads another user's store and no tick is lost.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DelayProxy.h"
#include "ModalAnswers.h"
#include "NoteCheck.h"
#include "ScreenSettle.h"
#include "ShellReveal.h"
#include "UiStoredFile.h"
#include "UiTestSupport.h"
#include "client/RestoreTask.h"
#include "client/TaskMakers.h"
#include "client/Unit_Login.h"
#include "client/Unit_PublicInfo.h"
#include "engine/TaskEngine.h"
#include "ui/areas/TForm_BR_ShareArea.h"
#include "ui/backup/ShellSelection.h"
#include "ui/backup/ShellViews.h"
#include "ui/backup/TForm_BR_FileBackup.h"
#include "ui/backup/TForm_BR_TaskReport.h"
#include "ui/backup/TForm_BR_TaskSetting.h"
#include "ui/restore/RestoreOptionsPage.h"
#include "ui/restore/RunObjectTree.h"
#include "ui/restore/TForm_BR_Restore_Browser.h"
#include "ui/restore/TForm_BR_Restore_TaskHistory.h"
#include "ui/shell/MenuScreen.h"
#include "ui/shell/ScreenCall.h"
#include "ui/shell/TForm_ShareArea.h"
#include "ui/shell/UiShell.h"

using namespace solvane;
using namespace solvane::testing;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr auto kSlowReply = 600ms;

QString U(const char* text) { return QString::fromUtf8(text); }

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

bool Busy(QWidget* screen) {
  const auto* calls = screen->findChild<TScreenCalls*>();
  return calls && calls->Busy();
}

}  // namespace

class ReentrancyTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TUiTestEnv> m_env;
  std::unique_ptr<TDelayProxy> m_proxy;
  std::unique_ptr<TUiShell> m_shell;
  std::unique_ptr<QWidget> m_menuPanel;
  std::unique_ptr<QWidget> m_panel;
  fs::path m_src;
  std::int32_t m_backupTask = -1;

  TPublicInfo& Info() { return m_env->Info(); }
  void Slow() { m_proxy->SetDelay(kSlowReply); }
  void Quick() { m_proxy->SetDelay(0ms); }

  template <class T>
  T* Show() {
    return m_shell->Screens().Embed<T>(m_panel.get(), false);
  }

  bool RunToEnd(const TTaskObjectPtr& task) {
    return AddAndStartRestore(Info(), task) &&
           QTest::qWaitFor(
               [&] {
                 return task->State() == kStateTerminated &&
                        Info().Engine().CurrentTask() == nullptr;
               },
               30000);
  }

  // The run-object tree of the screen on its detail page, the run's
  // folders loaded.
  TRunObjectTree* OpenRun(TForm_BR_TaskReport* report) {
    report->Opening();
    report->FindRuns();
    if (!Settle(report) || report->RunList()->topLevelItemCount() == 0) return nullptr;
    report->RunList()->setCurrentItem(report->RunList()->topLevelItem(0));
    report->ShowDetails();
    return Settle(report) ? report->ObjectTree() : nullptr;
  }
  TRunObjectTree* OpenRun(TForm_BR_Restore_TaskHistory* history) {
    history->Opening();
    history->FindRuns();
    if (!Settle(history) || history->Runs()->topLevelItemCount() == 0) return nullptr;
    history->Runs()->setCurrentItem(history->Runs()->topLevelItem(0));
    history->Next();
    return Settle(history) ? history->Objects() : nullptr;
  }

  // Expands the run's folder slowly and, while its files are on the way,
  // goes back and forward with backAndOn (by click first: refused, then as
  // a key or a queued event would); the tree holds the run afterwards.
  template <class TScreen>
  void ExpandWhileGoingBackAndOn(TScreen* screen, QPushButton* back, QPushButton* on,
                                 const std::function<void()>& backAndOn) {
    TRunObjectTree* tree = OpenRun(screen);
    QVERIFY(tree);
    QTreeWidgetItem* folder = tree->FindFolder((m_src / "docs").string());
    QVERIFY(folder);
    Slow();
    folder->setExpanded(true);
    QVERIFY(Busy(screen));
    QVERIFY(!back->isEnabled() && !on->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(on, Qt::LeftButton);
    backAndOn();
    QVERIFY(Settle(screen));
    Quick();
    folder = tree->FindFolder((m_src / "docs").string());
    QVERIFY(folder);
    folder->setExpanded(false);
    folder->setExpanded(true);
    QVERIFY(Settle(screen));
    QCOMPARE(folder->childCount(), 3);
  }

 private slots:
  void initTestCase() {
    m_env = std::make_unique<TUiTestEnv>();
    QVERIFY(m_env->Started());
    m_env->Server().AddUser("bob", "pw", {"--manager", TUiTestEnv::kUser});
    m_proxy = std::make_unique<TDelayProxy>(m_env->Server().Port());
    TSettings s = Info().Settings();
    s.Port = m_proxy->Port();
    Info().SetSettings(s);
    m_src = fs::path(m_env->Scratch()) / "src";
    WriteFile(m_src / "docs" / "a.txt", "alpha");
    WriteFile(m_src / "docs" / "b.txt", "bravo");
    WriteFile(m_src / "docs" / "c.txt", "charlie");
    QVERIFY(Login(Info()));
    TTaskObjectPtr backup = MakeFileBackupTask(Info(), {{(m_src / "docs").string(), true}});
    m_backupTask = backup->TaskID;
    QVERIFY(RunToEnd(backup));
    m_shell = std::make_unique<TUiShell>(Info());
    m_menuPanel = std::make_unique<QWidget>();
    m_panel = std::make_unique<QWidget>();
    m_panel->resize(900, 600);
    m_shell->SetContentPanel(m_panel.get());
    m_panel->show();
  }

  void cleanupTestCase() {
    m_shell.reset();
    m_panel.reset();
    m_menuPanel.reset();
    m_env.reset();
    m_proxy.reset();
  }

  void cleanup() {
    Quick();
    CloseAllNotes();
  }

  // "共享区" and "公共数据区" during the reload of the folder tree: each
  // opening starts again; the tree ends up whole, each folder once.
  void shareAreaLinksDuringTheReload() {
    for (const char* name : {"first", "second"})
      QCOMPARE(
          m_env->Server()
              .Admin({"share", "add", name, "--owner", "ann", "--read-only", "0", "--parent", "0"})
              .exitCode,
          0);
    auto* menu = m_shell->Screens().Embed<TForm_ShareArea>(m_menuPanel.get(), false);
    Slow();
    menu->Opening();
    auto* area = m_shell->Screens().Screen<TForm_BR_ShareArea>();
    QVERIFY(area && Busy(area));
    // What the user sees meanwhile (a picture for the documentation when asked).
    if (const QByteArray picture = qgetenv("SOLVANE_BUSY_PICTURE"); !picture.isEmpty())
      QVERIFY(m_panel->grab().save(QString::fromLocal8Bit(picture)));
    QPushButton* link = menu->Link(U("公共数据区"));
    QVERIFY(link && link->isEnabled());
    link->click();
    menu->Opening();  // the section link of the main window
    link->click();
    QVERIFY(Settle(area));
    QCOMPARE(area->FolderTree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = area->FolderTree()->topLevelItem(0);
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i) names << root->child(i)->text(0);
    names.sort();
    QCOMPARE(names, (QStringList{"first", "second"}));
    QVERIFY(area->isEnabled());
  }

  void runTreeOfTheTaskReport() {
    auto* report = Show<TForm_BR_TaskReport>();
    ExpandWhileGoingBackAndOn(report, report->BackButton(), report->DetailsButton(), [report] {
      report->GoBack();
      report->ShowDetails();
    });
    QVERIFY(report->ShowingDetails());
  }

  void runTreeOfTheRestoreByHistory() {
    auto* history = Show<TForm_BR_Restore_TaskHistory>();
    ExpandWhileGoingBackAndOn(history, history->BackButton(), history->NextButton(), [history] {
      history->Back();
      history->Next();
    });
    QCOMPARE(history->Page(), int(TForm_BR_Restore_TaskHistory::kPageObjects));
  }

  // The browser opened over another user's store while a restore of the
  // own mail client asks for that client's folders: the restore still reads
  // the own store.
  void restoreOfAMailClientWhileTheBrowserOpensAgain() {
    QVERIFY(StoreObject(m_env->Server(), TUiTestEnv::kUser, "500", "\\Foxmail\\3\\", "3001-17.eml",
                        "From: x\r\n\r\nmail body", "3001", "0"));
    QVERIFY(StoreObject(m_env->Server(), "bob", "500", "\\Foxmail\\4\\", "4001-18.eml",
                        "From: y\r\n\r\nbob's mail", "4001", "0"));
    auto* browser = TForm_BR_Restore_Browser::OpenOwnStore(*m_shell);
    browser->SelectEntry(TForm_BR_Restore_Browser::kEntryMail);
    QVERIFY(Settle(browser));
    QTreeWidget* mail = browser->Tree(TForm_BR_Restore_Browser::kAreaMail);
    QCOMPARE(mail->topLevelItemCount(), 1);
    mail->topLevelItem(0)->setCheckState(0, Qt::Checked);  // the client, whole
    browser->Next();
    const fs::path out = fs::path(m_env->Scratch()) / "mail-out";
    fs::create_directories(out);
    browser->Options()->Respecify()->setChecked(true);
    browser->Options()->Folder()->setText(QString::fromStdString(out.string()));
    Slow();
    browser->RunRestore();
    QVERIFY(Busy(browser));
    TForm_BR_Restore_Browser::OpenAuthorisedView(*m_shell, "bob");
    QCOMPARE(browser->ViewUser(), std::string("bob"));
    QVERIFY(Settle(browser));
    Quick();
    QCOMPARE(browser->StartedTasks().size(), std::size_t(1));
    const TTaskObjectPtr task = browser->StartedTasks()[0];
    QCOMPARE(task->UCode, std::string(TUiTestEnv::kUser));
    QVERIFY(QTest::qWaitFor([&] { return task->State() == kStateTerminated; }, 30000));
    std::size_t restored = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file()) continue;
      ++restored;
      QCOMPARE(entry.path().filename().string(), std::string("3001-17.eml"));
    }
    QCOMPARE(restored, std::size_t(1));
  }

  // Ticks made while "保存为任务" runs stay; the task holds the choice as
  // it was when the save began.
  void ticksMadeWhileTheTaskIsSavedStay() {
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", m_src.string().c_str());
    auto* screen = Show<TForm_BR_FileBackup>();
    TShellTree& tree = *screen->Tree();
    TShellList& list = *screen->List();
    const QString docs = QString::fromStdString((m_src / "docs").string());
    QVERIFY(Reveal(tree, tree.Desktop()->child(0), docs));
    QVERIFY(QTest::qWaitFor([&] { return !list.IsLoading() && list.Folder() == docs; }));
    auto tick = [&](const char* name) { list.ItemByName(name)->setCheckState(0, Qt::Checked); };
    tick("a.txt");
    auto dialog = OnNextModal([](QWidget* modal) {
      auto* d = qobject_cast<TForm_BR_TaskSetting*>(modal);
      d->NameField()->setText(U("慢慢保存"));
      d->SaveButton()->click();
    });
    Slow();
    screen->SaveAsTaskButton()->click();
    QVERIFY(dialog->Seen);
    QVERIFY(Busy(screen));
    QVERIFY(!screen->SaveAsTaskButton()->isEnabled());
    QVERIFY(list.isEnabled());
    tick("b.txt");
    QVERIFY(Settle(screen));
    qputenv("HOME", oldHome);
    QVERIFY2(HasNote(U("保存任务信息成功!"), 0), qPrintable(DescribeNotes()));
    QStringList chosen;
    for (const TShellObject& o : screen->Selection()->Normalised()) chosen << o.Path;
    QVERIFY2(chosen.contains(docs + "/b.txt"), qPrintable(chosen.join(", ")));
    TTaskObjectPtr saved;
    for (const TTaskObjectPtr& t : Info().Tasks().Snapshot())
      if (t->TaskName == U("慢慢保存").toStdString()) saved = t;
    QVERIFY(saved);
    auto lock = saved->Lock();
    QCOMPARE(saved->FileObjects.Items.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(saved->FileObjects.Items[0].ObjectName), docs + "/a.txt");
  }
};

QTEST_MAIN(ReentrancyTest)
#include "ReentrancyTest.moc"
