#pragma once

#include "uEditorContext.h"
#include "uRecords.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTimer;
class TVirtualTreeAdapter;
struct TSoundRow;

// The common window of the four plan editors: music file, begin and end time with the duration line,
// the optional date range, the hint line, OK and Cancel, and the shared steps of every OK click.
// A top-level window over the main window (its Qt child); created once, modeless, closing only hides it.
class TfrmEditMaster : public QWidget {
    Q_OBJECT

public:
    // The bare base window ("主窗口"), created with the others and never shown.
    TfrmEditMaster(TEditorContext& context, QWidget* mainWindow);
    ~TfrmEditMaster() override;

    // Add mode: captions "添加: <kind>" and "添加"; the input of the last showing stays.
    void ShowAdd();
    // Edit mode with the plan of the list's row: loads it, captions "修改: <kind>" and "修改". A date of the
    // row that cannot be read is reported and the editor stays closed with its input untouched.
    void ShowEdit(const TVirtualTreeAdapter& list, int row);

protected:
    // A kind's editor: planType is the kind text it stores, caption the window caption before the first showing.
    TfrmEditMaster(TEditorContext& context, QWidget* mainWindow, const QString& planType, const QString& caption);

    // The kind's own steps. The base has no name box and no day rule, so it accepts and loads nothing.
    virtual bool CheckNameAndDate() { return false; }
    virtual bool LoadPlan(const TPlanRecord&) { return false; }
    // Clears the name box; kinds with more input clear that too.
    virtual void ClearInput();
    // The weekly editor also empties its input after an edit.
    virtual bool ClearInputAfterEdit() const { return false; }

    // lbl3 "计划名称:" and edtPlanName at the top of gbTime; every kind has them.
    void CreatePlanNameBox();
    // Tab order from the top: the name, the kind's day controls, then the base's controls; the name box
    // thus also takes the focus when the window opens.
    void SetTabOrderFromName(std::initializer_list<QWidget*> dayControls);
    // Step 1 of CheckNameAndDate: FPlanName := the trimmed name.
    bool CheckPlanName();
    // LoadPlan's steps for every kind but the day controls, the duration line included; withLimitRange loads
    // the range of a recurring kind (its dates are read first, and nothing changes when one is unreadable).
    bool LoadCommonFields(const TPlanRecord& plan, bool withLimitRange);

    void ShowPlanLong();
    bool CheckMusicAndTimes();
    bool PlanNameExists(const QString& planType, const QString& planName, const QString& exceptId = {});
    bool InsertPlan(const QString& planType);
    // FSound's values for the statements, in tb_Plan's column order.
    QVariantList SoundParams() const;
    bool UpdatePlan(const QString& planType, const QString& planId);

    bool IsAddMode() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    TEditorContext& FContext;
    const QString FPlanType;

    QString FPlanId;
    QString FPlanName;
    QString FPlayDate;
    QString FBeginTime;
    QString FEndTime;
    QString FMusicUrl;
    QString FLimitBeginDate;
    QString FLimitEndDate;
    QString FSchemeId;
    TPlanSound FSound;

    QGroupBox* gbTime = nullptr;
    QLabel* lbl3 = nullptr;
    QLineEdit* edtPlanName = nullptr;
    QGroupBox* gbMusicUrl = nullptr;
    QLabel* lbl5 = nullptr;
    QLineEdit* edtMusicUrl = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QPushButton* btnTestListen = nullptr;
    QLabel* lblTestTime = nullptr;
    QGroupBox* gbPlayType = nullptr;
    QLabel* lbl6 = nullptr;
    QComboBox* cbbBeginHour = nullptr;
    QComboBox* cbbBeginMinute = nullptr;
    QComboBox* cbbBeginSecond = nullptr;
    QComboBox* cbbEndHour = nullptr;
    QComboBox* cbbEndMinute = nullptr;
    QComboBox* cbbEndSecond = nullptr;
    QLabel* lblPlanLong = nullptr;
    QGroupBox* gbLimitDate = nullptr;
    QCheckBox* chkLimitDate = nullptr;
    QDateEdit* deLimitBeginDate = nullptr;
    QLabel* lbl1 = nullptr;
    QDateEdit* deLimitEndDate = nullptr;
    // 所属方案: the timetable scheme the plan belongs to.
    QLabel* lblScheme = nullptr;
    QComboBox* cbbScheme = nullptr;
    // 高级: fades and volume.
    std::unique_ptr<TSoundRow> FSoundRow;
    QLabel* lblMsg = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QFileDialog* dlgSelectFile = nullptr;   // made at the first use
    QFileDialog* dlgSelectFolder = nullptr; // the same, for a folder as 播放内容
    QTimer* tmrAutoCleanMsg = nullptr;
    // Follows the countdown of the window's own test listening.
    QTimer* tmrTestListen = nullptr;

private:
    void FormCreate();
    void CreateControls();
    void ConnectEvents();
    void SetCaptions(const QString& windowCaption, const QString& okCaption);
    // Fills the scheme list afresh and selects the scheme with this ID; when there is none, the scheme chosen in
    // the main window, else 默认方案, else the first.
    void FillSchemes(const QString& schemeId);
    // Step of every OK click: FSchemeId := the chosen scheme.
    bool CheckScheme();
    QString BeginTimeText() const;
    QString EndTimeText() const;
    bool AcceptsDrag(const QMimeData* mime) const;
    void DropFiles(const QMimeData* mime);

    void btnSelectFileClick();
    void SelectFolder();
    void cbbBeginHourChange();
    void chkLimitDateClick();
    void btnOKClick();
    // Adds to the hint line, when the check comes back, that the music just saved cannot play.
    void SayIfMusicCannotPlay(const QString& musicUrl);
    void tmrAutoCleanMsgTimer();
    void btnCancelClick();
    void btnTestListenClick();
    void tmrTestListenTimer();
    void StopTestListen();

    int FCleanMsgTag = 5; // ticks until the hint line is cleaned
    QString FTestMusic;   // the music this window test-listens to
};
