#pragma once

#include "ui/common/uButtonImages.h"
#include "ui/nodes/uNodePreview.h"
#include "ui/queries/fQueryWindows.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWebEngineView;
class QWidget;
class TElidedLabel;
class TdmVelmora;
class TfrmLoadProgress;
class TEngineStatus;
class cThUpdateScheduler;

// The main window: menus and the query toolbar, the dock panel holding one
// query window, the preview strip and the embedded browser. Starting the
// update scheduler is its last construction step; showing it docks the
// recent-nodes list.
class TfrmMainClient : public QMainWindow, public cNodePreviewTarget {
    Q_OBJECT

public:
    TfrmMainClient(TdmVelmora& data, TfrmLoadProgress& loadProgress);
    ~TfrmMainClient() override;

    // Stops the scheduler; the pool is shut down by the caller afterwards.
    void StopEngine();

    void ShowNodePreview(const cNodePreview& preview) override;
    void Navigate(const QUrl& address) override;

    // Repaints the window and the docked list, so that new channel
    // pictures show. Called on the GUI thread when an icon has loaded.
    void RepaintChannelIcons();

    // Hides and discards the docked query window and docks a fresh one.
    void DockQuery(QueryWindowKind kind);
    // The add-feed dialog and its message; the docked list is read again
    // once the pass that fetches the new feed ends.
    void InsertNewFeed();
    // Reads the docked list again, keeping its selected item and scroll
    // position, and hides the bar that offered the new items: the bar's
    // click and Ctrl+R. Lists are otherwise read again only on request,
    // so that rows never move under the reader's eyes.
    void ShowNewItems();
    // Queues an update of every channel now, as velmora-cli refresh --all
    // does.
    void RefreshAllChannels();
    // A new channel detail window, modeless; each use opens another.
    void OpenChannelDetail();
    // The export window, modal, destroyed when it closes.
    void ExportPages();
    void BrowseTypedAddress();

protected:
    void showEvent(QShowEvent* event) override;
    // Keeps the window's layout for the next start.
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QString& hint,
                       IconSlot slot);
    void CreateActions();
    void CreateMenus();
    // A pass ended: the bar offers what it stored, or the list is read
    // again when the user was waiting for a feed just added.
    void PassEnded(qint64 newItems);
    QWidget* CreatePreviewStrip();
    QWidget* CreateBrowserArea();
    // The embedded browser, made on first use: the web engine costs about
    // half the start-up time and a hundred megabytes, which a user who only
    // reads lists never needs.
    QWebEngineView& Browser();

    // The window's actions, which the menus, the toolbars and the keys
    // share. The query actions in the Query menu's order, recent nodes
    // first.
    struct cActions {
        QAction* Quit = nullptr;
        QAction* ImportSubscriptions = nullptr;
        QAction* ExportSubscriptions = nullptr;
        std::array<QAction*, 6> Queries{};
        QAction* InsertFeed = nullptr;
        QAction* RefreshAll = nullptr;
        QAction* ChannelDetails = nullptr;
        QAction* GoBack = nullptr;
        QAction* Browse = nullptr;
        QAction* ExportHTML = nullptr;
        QAction* Help = nullptr;
    };

    TdmVelmora& FData;
    TfrmLoadProgress& FLoadProgress;
    cActions FActions;
    QPushButton* FNewItemsBar = nullptr;
    // Stored since the list was last read at the user's request.
    qint64 FNewItemsWaiting = 0;
    bool FRereadAfterPass = false;
    QWidget* FDockQuery = nullptr;
    QSplitter* FSplitter = nullptr;
    QueryWindowKind FDocked = QueryWindowKind::RecentNodes;
    QLabel* FChannelLogo = nullptr;
    TElidedLabel* FChannelTitle = nullptr;
    TElidedLabel* FNodeTitle = nullptr;
    QPlainTextEdit* FNodeDescription = nullptr;
    QComboBox* FUrl = nullptr;
    QWidget* FBrowserArea = nullptr;
    QWebEngineView* FWeb = nullptr;
    TEngineStatus* FEngineStatus = nullptr;
    bool FShownOnce = false;
    std::unique_ptr<cThUpdateScheduler> FScheduler;
};
