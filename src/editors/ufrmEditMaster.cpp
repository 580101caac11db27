/*
 * Provides the shared plan editor that each kind of plan editor derives from. The constructor
 * builds the controls, connects them and fills the time boxes. A subclass adds its own controls,
 * then calls CreatePlanNameBox and SetTabOrderFromName, and supplies CheckNameAndDate, LoadPlan
 * and ClearInputAfterEdit. ShowAdd and ShowEdit refill the scheme list and set the captions, and
 * the OK caption decides between add and edit. On OK, CheckNameAndDate, CheckMusicAndTimes and
 * CheckScheme fill the F* fields, which InsertPlan or UpdatePlan then write. Test listening
 * (FTestMusic, tmrTestListen) and file drops change only edtMusicUrl and the hint line, which
 * tmrAutoCleanMsg resets after five seconds.
 */
#include "ufrmEditMaster.h"

#include "uWindowHelpers.h"

#include "uClock.h"
#include "uComboHelper.h"
#include "uEditorHelper.h"
#include "uListViews.h"
#include "uMessages.h"
#include "uPlanStore.h"
#include "uRecords.h"
#include "uSchemeStore.h"
#include "uSoundRow.h"
#include "uSpeech.h"
#include "uVirtualTreeHelper.h"

#include "uWindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <array>

namespace {

// Used as the OK caption and compared by IsAddMode, so the caption is the add/edit mode.
const QString kAdd = QStringLiteral("添加");

// The local files of a drop, in the order the drop gives them.
QStringList LocalFiles(const QMimeData* mime) {
    // A null mime or one without URLs gives an empty list; URLs that are not local files are
    // skipped, so a drag of only web links is refused by AcceptsDrag.
    QStringList files;
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// Of the name after the last folder separator, the last four characters decide: ".mp3" in any case.
bool IsMp3Path(const QString& path) {
    // With no '/' in the path, lastIndexOf gives -1 and the whole path is the name. For example
    // "D:/music/Song.MP3" gives "Song.MP3", its last four characters ".MP3" lower to ".mp3", and
    // the path is taken.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.right(4).toLower() == QStringLiteral(".mp3");
}

QTime TimeOf(const QString& text) {
    // Text that does not match kTimeFormat gives an invalid QTime.
    return QTime::fromString(text, kTimeFormat);
}

} // namespace

// This form has an empty plan type and the caption "主窗口".
TfrmEditMaster::TfrmEditMaster(TEditorContext& context, QWidget* mainWindow)
    : TfrmEditMaster(context, mainWindow, QString(), QStringLiteral("主窗口")) {
    setObjectName(QStringLiteral("frmEditMaster"));
}

TfrmEditMaster::TfrmEditMaster(TEditorContext& context, QWidget* mainWindow, const QString& planType,
                               const QString& caption)
    : QWidget(nullptr), FContext(context), FPlanType(planType) {
    // The order matters: ConnectEvents needs the controls CreateControls makes, and FormCreate
    // fills the boxes once both exist.
    SetupEditorWindow(this, mainWindow, QString(), caption, 580, 502);
    CreateControls();
    ConnectEvents();
    FormCreate();
}

TfrmEditMaster::~TfrmEditMaster() = default;

void TfrmEditMaster::CreateControls() {
    gbTime = MakeControl<QGroupBox>(this, QStringLiteral("gbTime"), 5, 5, 570, 90);
    gbTime->setTitle(QStringLiteral("定时信息"));

    gbMusicUrl = MakeControl<QGroupBox>(this, QStringLiteral("gbMusicUrl"), 5, 100, 570, 70);
    gbMusicUrl->setTitle(QStringLiteral("播放内容（MP3格式，支持拖放）"));
    lbl5 = MakeControl<QLabel>(gbMusicUrl, QStringLiteral("lbl5"), 15, 31, 70, 22);
    lbl5->setText(QStringLiteral("音乐文件:"));
    edtMusicUrl = MakeControl<QLineEdit>(gbMusicUrl, QStringLiteral("edtMusicUrl"), 88, 30, 316, 24);
    btnSelectFile = MakeControl<QPushButton>(gbMusicUrl, QStringLiteral("btnSelectFile"), 410, 29, 30, 26);
    btnSelectFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnSelectFile->setToolTip(QStringLiteral("选择音乐文件"));
    btnTestListen = MakeControl<QPushButton>(gbMusicUrl, QStringLiteral("btnTestListen"), 446, 29, 50, 26);
    btnTestListen->setText(QStringLiteral("试听"));
    btnTestListen->setToolTip(QStringLiteral("试听这个音乐文件"));
    lblTestTime = MakeControl<QLabel>(gbMusicUrl, QStringLiteral("lblTestTime"), 500, 31, 64, 22);

    gbPlayType = MakeControl<QGroupBox>(this, QStringLiteral("gbPlayType"), 5, 175, 570, 140);
    gbPlayType->setTitle(QStringLiteral("播放时间"));
    lbl6 = MakeControl<QLabel>(gbPlayType, QStringLiteral("lbl6"), 15, 24, 540, 22);
    lbl6->setText(QStringLiteral("温馨提示: 音乐播放结束或到了结束时间则该计划成功完成"));
    // Makes one caption label and three time boxes with unit labels. Box lefts are 88, 173 and 258
    // (85 px apart), and each unit label sits 60 px right of its box. The boxes come back in hour,
    // minute, second order.
    const auto timeRow = [this](const QString& prefix, const QString& caption, int top) {
        auto* label = MakeControl<QLabel>(gbPlayType, QStringLiteral("lbl2") + prefix, 15, top + 1, 70, 22);
        label->setText(caption);
        const QString parts[] = {QStringLiteral("Hour"), QStringLiteral("Minute"), QStringLiteral("Second")};
        const QString units[] = {QStringLiteral("时"), QStringLiteral("分"), QStringLiteral("秒")};
        QComboBox* boxes[3] = {};
        for (int i = 0; i < 3; ++i) {
            const int left = 88 + i * 85;
            boxes[i] = MakeControl<QComboBox>(gbPlayType, QStringLiteral("cbb") + prefix + parts[i], left, top, 55, 24);
            auto* unit =
                MakeControl<QLabel>(gbPlayType, QStringLiteral("lbl2") + prefix + parts[i], left + 60, top + 1, 20, 22);
            unit->setText(units[i]);
        }
        return std::array<QComboBox*, 3>{boxes[0], boxes[1], boxes[2]};
    };
    const auto begin = timeRow(QStringLiteral("Begin"), QStringLiteral("开始时间:"), 52);
    cbbBeginHour = begin[0];
    cbbBeginMinute = begin[1];
    cbbBeginSecond = begin[2];
    const auto end = timeRow(QStringLiteral("End"), QStringLiteral("结束时间:"), 84);
    cbbEndHour = end[0];
    cbbEndMinute = end[1];
    cbbEndSecond = end[2];
    lblPlanLong = MakeControl<QLabel>(gbPlayType, QStringLiteral("lblPlanLong"), 15, 112, 540, 22);
    lblPlanLong->setText(QStringLiteral("持续时长:"));

    gbLimitDate = MakeControl<QGroupBox>(this, QStringLiteral("gbLimitDate"), 5, 320, 570, 70);
    gbLimitDate->setTitle(QStringLiteral("限制日期"));
    chkLimitDate = MakeControl<QCheckBox>(gbLimitDate, QStringLiteral("chkLimitDate"), 15, 31, 90, 22);
    chkLimitDate->setText(QStringLiteral("日期范围:"));
    // Made with an empty date; FormCreate sets both range boxes to today.
    deLimitBeginDate = MakeDateBox(gbLimitDate, QStringLiteral("deLimitBeginDate"), 110, 30, QDate());
    lbl1 = MakeControl<QLabel>(gbLimitDate, QStringLiteral("lbl1"), 240, 31, 20, 22);
    lbl1->setText(QStringLiteral("至"));
    deLimitEndDate = MakeDateBox(gbLimitDate, QStringLiteral("deLimitEndDate"), 265, 30, QDate());

    lblScheme = MakeControl<QLabel>(this, QStringLiteral("lblScheme"), 20, 398, 70, 22);
    lblScheme->setText(QStringLiteral("所属方案:"));
    cbbScheme = MakeControl<QComboBox>(this, QStringLiteral("cbbScheme"), 93, 397, 220, 24);
    lblScheme->setBuddy(cbbScheme);
    // 高级 under the scheme: how the music sounds.
    FSoundRow = std::make_unique<TSoundRow>(this, 427);

    // The hint line under the 高级 row; tmrAutoCleanMsg resets it after an OK click.
    lblMsg = MakeHintLine(this, 10, 460, 380);
    btnOK = MakeControl<QPushButton>(this, QStringLiteral("btnOK"), 400, 458, 80, 28);
    btnOK->setText(QStringLiteral("确定"));
    btnCancel = MakeControl<QPushButton>(this, QStringLiteral("btnCancel"), 490, 458, 80, 28);
    btnCancel->setText(QStringLiteral("取消"));
    // Enter on a focused button presses it; Enter anywhere else presses OK (keyPressEvent).
    for (QPushButton* button : {btnSelectFile, btnTestListen, btnOK, btnCancel})
        button->setAutoDefault(true);
    btnOK->setDefault(true);

    // Ticks once a second; FCleanMsgTag counts the ticks down to the hint's reset.
    tmrAutoCleanMsg = new QTimer(this);
    tmrAutoCleanMsg->setObjectName(QStringLiteral("tmrAutoCleanMsg"));
    tmrAutoCleanMsg->setInterval(1000);
    // Polls the test countdown five times a second while a test listening runs.
    tmrTestListen = new QTimer(this);
    tmrTestListen->setObjectName(QStringLiteral("tmrTestListen"));
    tmrTestListen->setInterval(200);
}

void TfrmEditMaster::ConnectEvents() {
    // Wraps a member handler so that each connected signal runs it inside RunGuarded.
    const auto guarded = [this](void (TfrmEditMaster::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(btnSelectFile, &QPushButton::clicked, this, guarded(&TfrmEditMaster::btnSelectFileClick));
    // activated: only the user's choice moves the duration line, not a fill or a load.
    for (QComboBox* box : {cbbBeginHour, cbbBeginMinute, cbbBeginSecond, cbbEndHour, cbbEndMinute, cbbEndSecond})
        connect(box, &QComboBox::activated, this, guarded(&TfrmEditMaster::cbbBeginHourChange));
    // toggled, not clicked: ticking the box from code must also switch the date boxes.
    connect(chkLimitDate, &QCheckBox::toggled, this, guarded(&TfrmEditMaster::chkLimitDateClick));
    // The toggled connection above must exist before FormCreate and LoadCommonFields change the
    // box.
    connect(btnOK, &QPushButton::clicked, this, guarded(&TfrmEditMaster::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, guarded(&TfrmEditMaster::btnCancelClick));
    connect(tmrAutoCleanMsg, &QTimer::timeout, this, guarded(&TfrmEditMaster::tmrAutoCleanMsgTimer));
    connect(btnTestListen, &QPushButton::clicked, this, guarded(&TfrmEditMaster::btnTestListenClick));
    connect(tmrTestListen, &QTimer::timeout, this, guarded(&TfrmEditMaster::tmrTestListenTimer));
}

// No date range is set yet, so the range boxes get today and ticking the box without other changes
// gives a one-day range.
void TfrmEditMaster::FormCreate() {
    setAcceptDrops(true);
    const QDate today = FContext.Clock.Now().date();
    deLimitBeginDate->setDate(today);
    deLimitEndDate->setDate(today);
    FillHours(cbbBeginHour);
    FillHours(cbbEndHour);
    FillMinutes(cbbBeginMinute);
    FillMinutes(cbbEndMinute);
    FillSeconds(cbbBeginSecond);
    FillSeconds(cbbEndSecond);
    // Called directly: the box starts unchecked and no toggled signal is sent, so without this
    // call the date boxes would stay enabled.
    chkLimitDateClick();
}

// Only editors that call this have edtPlanName; SetTabOrderFromName and CheckPlanName use it, so
// it must be made first, as TfrmEditDay does.
void TfrmEditMaster::CreatePlanNameBox() {
    lbl3 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl3"), 15, 25, 70, 22);
    lbl3->setText(QStringLiteral("计划名称:"));
    edtPlanName = MakeControl<QLineEdit>(gbTime, QStringLiteral("edtPlanName"), 88, 24, 300, 24);
}

void TfrmEditMaster::SetTabOrderFromName(std::initializer_list<QWidget*> dayControls) {
    // The subclass's day controls come right after the name box.
    QList<QWidget*> chain{edtPlanName};
    chain << QList<QWidget*>(dayControls);
    chain << QList<QWidget*>{edtMusicUrl,      btnSelectFile,  btnTestListen, cbbBeginHour, cbbBeginMinute,
                             cbbBeginSecond,   cbbEndHour,     cbbEndMinute,  cbbEndSecond, chkLimitDate,
                             deLimitBeginDate, deLimitEndDate, cbbScheme};
    chain << FSoundRow->TabChain() << QList<QWidget*>{btnOK, btnCancel};
    // Each control is tabbed to from the one before it, so the order of the list is the tab order.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // The chain is a ring; where it starts is the window's first focus.
    edtPlanName->setFocus();
}

void TfrmEditMaster::ShowAdd() {
    // An added plan has no scheme yet, so FillSchemes falls back to the main window's chosen
    // scheme or the default.
    FillSchemes({});
    SetCaptions(QStringLiteral("添加: ") + FPlanType, kAdd);
    ShowEditorWindow(this);
}

void TfrmEditMaster::ShowEdit(const TVirtualTreeAdapter& list, int row) {
    if (row < 0 || row >= list.RowCount())
        return;
    // If LoadPlan refuses the row, the window stays hidden and its captions and scheme list are
    // not touched.
    const TPlanRecord plan = ReadPlanRow(list, row);
    if (!LoadPlan(plan))
        return;
    // Filled after LoadPlan so that the plan's own scheme is selected.
    FillSchemes(plan.SchemeID);
    SetCaptions(QStringLiteral("修改: ") + FPlanType, QStringLiteral("修改"));
    ShowEditorWindow(this);
}

void TfrmEditMaster::SetCaptions(const QString& windowCaption, const QString& okCaption) {
    setWindowTitle(windowCaption);
    btnOK->setText(okCaption);
}

void TfrmEditMaster::FillSchemes(const QString& schemeId) {
    // Schemes are reread on each showing, so schemes added or renamed since the last one appear.
    const std::vector<TSchemeRecord> schemes = ReadSchemes();
    // The chosen-scheme callback may be empty; an empty id then matches no scheme.
    const QString chosen = FContext.ChosenScheme ? FContext.ChosenScheme() : QString();
    cbbScheme->clear();
    int selected = -1, chosenRow = -1, defaultRow = -1;
    for (const TSchemeRecord& scheme : schemes) {
        const int row = cbbScheme->count();
        // A disabled scheme is named so: a plan put there rings only once it is enabled.
        cbbScheme->addItem(scheme.Status == kStatusEnabled ? scheme.SchemeName
                                                           : scheme.SchemeName + QStringLiteral(" (已禁用)"),
                           scheme.ID);
        if (scheme.ID == schemeId)
            selected = row;
        if (scheme.ID == chosen)
            chosenRow = row;
        if (scheme.SchemeName == kDefaultSchemeName)
            defaultRow = row;
    }
    // The order of choice is the plan's scheme, then the main window's chosen one, then the one
    // named kDefaultSchemeName, then the first row. For example, when the plan's scheme is gone
    // and the chosen scheme is row 2, row 2 is selected. With no schemes, no item becomes current
    // and CheckScheme refuses.
    if (selected < 0)
        selected = chosenRow >= 0 ? chosenRow : defaultRow >= 0 ? defaultRow : 0;
    cbbScheme->setCurrentIndex(selected);
}

bool TfrmEditMaster::CheckScheme() {
    // The scheme ID is the item's data, not its shown name, which may carry " (已禁用)".
    FSchemeId = cbbScheme->currentData().toString();
    if (FSchemeId.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请选择所属方案！"));
        return false;
    }
    return true;
}

bool TfrmEditMaster::IsAddMode() const {
    // Add mode is read from the OK caption that ShowAdd or ShowEdit set.
    return btnOK->text() == kAdd;
}

bool TfrmEditMaster::CheckPlanName() {
    // The trimmed name is kept; a name of only spaces is refused and focus goes back to the box.
    FPlanName = edtPlanName->text().trimmed();
    if (FPlanName.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请填写计划名称！"));
        edtPlanName->setFocus();
        return false;
    }
    return true;
}

bool TfrmEditMaster::LoadCommonFields(const TPlanRecord& plan, bool withLimitRange) {
    // Without withLimitRange, the stored range is ignored: the range fields keep their values and
    // the box ends unchecked. kNoLimit marks a plan with no range.
    const bool hasRange = withLimitRange && plan.LimitBeginDate != kNoLimit;
    std::optional<QDate> first, last;
    if (hasRange) {
        first = ReadStoredDate(plan.LimitBeginDate);
        last = first ? ReadStoredDate(plan.LimitEndDate) : std::nullopt;
        // Returns before any field or control changes, so a range that cannot be read leaves the
        // editor as it was.
        if (!last)
            return false;
    }

    FPlanId = plan.ID;
    FPlanName = plan.PlanName;
    FPlayDate = plan.PlayDate;
    FBeginTime = plan.BeginTime;
    FEndTime = plan.EndTime;
    FMusicUrl = plan.MusicUrl;
    // The lists show no sound settings: they are read from the stored plan (one gone meanwhile shows the defaults,
    // and its save reports that it is gone).
    FSound = ReadPlanSound(plan.ID).value_or(TPlanSound{});
    FSoundRow->SetSound(FSound);
    if (withLimitRange) {
        FLimitBeginDate = plan.LimitBeginDate;
        FLimitEndDate = plan.LimitEndDate;
    }
    edtPlanName->setText(plan.PlanName);
    // An announcement shows its text, not the sound file it was spoken into.
    edtMusicUrl->setText(FSound.Content == TPlanContent::Speech ? FSound.SpeechText : plan.MusicUrl);
    // Each part is selected by its text in the matching box.
    const TTimeParts begin = SplitTime(plan.BeginTime);
    SelectComboText(cbbBeginHour, begin.Hours);
    SelectComboText(cbbBeginMinute, begin.Minutes);
    SelectComboText(cbbBeginSecond, begin.Seconds);
    const TTimeParts end = SplitTime(plan.EndTime);
    SelectComboText(cbbEndHour, end.Hours);
    SelectComboText(cbbEndMinute, end.Minutes);
    SelectComboText(cbbEndSecond, end.Seconds);
    // Recomputes FBeginTime and FEndTime from the boxes just set and shows the duration.
    ShowPlanLong();
    // Unchecked first, so a plan without a range never keeps the tick of an earlier plan; the
    // later setChecked(true) fires toggled and enables the date boxes.
    chkLimitDate->setChecked(false);
    if (hasRange) {
        chkLimitDate->setChecked(true);
        deLimitBeginDate->setDate(*first);
        deLimitEndDate->setDate(*last);
    }
    return true;
}

QString TfrmEditMaster::BeginTimeText() const {
    // Joins the three box texts with ':'; for example, boxes showing 08, 30 and 00 give
    // "08:30:00".
    return cbbBeginHour->currentText() + QLatin1Char(':') + cbbBeginMinute->currentText() + QLatin1Char(':') +
           cbbBeginSecond->currentText();
}

QString TfrmEditMaster::EndTimeText() const {
    return cbbEndHour->currentText() + QLatin1Char(':') + cbbEndMinute->currentText() + QLatin1Char(':') +
           cbbEndSecond->currentText();
}

void TfrmEditMaster::ShowPlanLong() {
    FBeginTime = BeginTimeText();
    FEndTime = EndTimeText();
    const QTime begin = TimeOf(FBeginTime);
    const QTime end = TimeOf(FEndTime);
    // Equal times count as wrong. For example, 08:00:00 to 08:30:00 passes 1800000 ms to
    // MsToTimeText.
    if (end > begin)
        lblPlanLong->setText(QStringLiteral("持续时长: ") + MsToTimeText(begin.msecsTo(end)));
    else
        lblPlanLong->setText(QStringLiteral("持续时长:【结束时间】必须大于【开始时间】！"));
}

bool TfrmEditMaster::CheckMusicAndTimes() {
    const QString musicUrl = edtMusicUrl->text().trimmed();
    if (musicUrl.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请输入播放内容！"));
        edtMusicUrl->setFocus();
        return false;
    }
    FMusicUrl = musicUrl;
    // The sound settings are taken before the speech step, which only adds SpeechText.
    FSound = FSoundRow->Sound();
    if (FSoundRow->SpeechChosen()) {
        // Spoken now, so the bell has its sound file before it rings; a text spoken before is not spoken again.
        if (const QString problem = MakeSpeechFile(musicUrl); !problem.isEmpty()) {
            lblMsg->setText(QStringLiteral("提示: ") + problem);
            return false;
        }
        FSound.SpeechText = musicUrl;
        // The stored music becomes the spoken sound file; the text kept in SpeechText is what
        // LoadCommonFields shows again.
        FMusicUrl = SpeechFile(musicUrl);
    }
    FBeginTime = BeginTimeText();
    FEndTime = EndTimeText();
    // Written as !(end > begin), so equal times are also refused.
    if (!(TimeOf(FEndTime) > TimeOf(FBeginTime))) {
        lblMsg->setText(QStringLiteral("提示: 【结束时间】必须大于【开始时间】！"));
        return false;
    }
    if (chkLimitDate->isChecked()) {
        if (deLimitEndDate->date() < deLimitBeginDate->date()) {
            lblMsg->setText(QStringLiteral("提示: 必须【开始日期】<=【结束日期】！"));
            return false;
        }
        // The range is stored as kDateFormat text; equal dates pass.
        FLimitBeginDate = deLimitBeginDate->date().toString(kDateFormat);
        FLimitEndDate = deLimitEndDate->date().toString(kDateFormat);
    } else {
        // An unticked box stores kNoLimit for both ends, whatever the date boxes show.
        FLimitBeginDate = kNoLimit;
        FLimitEndDate = kNoLimit;
    }
    return true;
}

void TfrmEditMaster::btnOKClick() {
    // The hint of this click stays five seconds, however soon after the last one it comes.
    FCleanMsgTag = 5;
    tmrAutoCleanMsg->start();
    // The checks run in order and stop at the first failure, which leaves its hint; each one fills
    // the F* fields InsertPlan or UpdatePlan writes.
    if (!CheckNameAndDate() || !CheckMusicAndTimes() || !CheckScheme())
        return;
    if (IsAddMode()) {
        // After an add the window stays open for the next plan; the music check runs only once the
        // plan is saved.
        if (InsertPlan(FPlanType)) {
            ClearInput();
            SayIfMusicCannotPlay(FMusicUrl);
        }
        return;
    }
    if (UpdatePlan(FPlanType, FPlanId)) {
        // The subclass decides whether an edit clears its input; the window closes either way once
        // the update succeeds.
        if (ClearInputAfterEdit())
            ClearInput();
        close();
    }
}

void TfrmEditMaster::SayIfMusicCannotPlay(const QString& musicUrl) {
    // Saved all the same: the file may be on a share that is not there now.
    if (!FContext.CheckMusic)
        return;
    // The check may answer later; the problem is appended only if the hint is still the one shown
    // at save, so a newer message is not overwritten.
    const QString saved = lblMsg->text();
    FContext.CheckMusic(musicUrl, this, [this, saved](const QString& problem) {
        if (!problem.isEmpty() && lblMsg->text() == saved)
            lblMsg->setText(saved + QStringLiteral(" 但音乐无法播放（%1）").arg(problem));
    });
}

void TfrmEditMaster::ClearInput() {
    edtPlanName->clear();
}

void TfrmEditMaster::tmrAutoCleanMsgTimer() {
    // For example, after an OK click the tag goes 5→4→3→2→1→0, and the fifth tick resets the hint.
    if (--FCleanMsgTag > 0)
        return;
    lblMsg->setText(QStringLiteral("提示: "));
    tmrAutoCleanMsg->stop();
    // Reset so that the next start counts five ticks again.
    FCleanMsgTag = 5;
}

void TfrmEditMaster::btnSelectFileClick() {
    if (FSoundRow->FolderChosen()) {
        SelectFolder();
        return;
    }
    // Made once and kept as a child of this window; the fileSelected connection is made only that
    // one time.
    if (!dlgSelectFile) {
        dlgSelectFile = new QFileDialog(this, QStringLiteral("选择音乐文件"));
        dlgSelectFile->setObjectName(QStringLiteral("dlgSelectFile"));
        dlgSelectFile->setFileMode(QFileDialog::ExistingFile);
        dlgSelectFile->setAcceptMode(QFileDialog::AcceptOpen);
        // One filter, shown by its name only: "Mp3音乐", matching *.mp3.
        dlgSelectFile->setNameFilter(QStringLiteral("Mp3音乐 (*.mp3)"));
        dlgSelectFile->setOption(QFileDialog::HideNameFilterDetails);
        connect(dlgSelectFile, &QFileDialog::fileSelected, this, [this](const QString& file) {
            RunGuarded([this, file] {
                RememberMusicFolder(file);
                edtMusicUrl->setText(file);
            });
        });
    }
    // The folder of the music the plan has, else the last one chosen from, else the user's music folder.
    const QFileInfo current(edtMusicUrl->text().trimmed());
    // The emptiness test is needed: an empty path gives a QFileInfo whose folder is the working
    // folder, which would be taken as the plan's.
    dlgSelectFile->setDirectory(!edtMusicUrl->text().trimmed().isEmpty() && current.absoluteDir().exists()
                                    ? current.absolutePath()
                                    : MusicDialogFolder());
    // Window-modal without a nested loop: the main window's timers keep running.
    dlgSelectFile->open();
}

void TfrmEditMaster::btnTestListenClick() {
    // A non-empty FTestMusic means a test is running, so the button acts as 停止.
    if (!FTestMusic.isEmpty()) {
        StopTestListen();
        return;
    }
    if (!FContext.TestListen)
        return;
    QString musicUrl = edtMusicUrl->text().trimmed();
    if (musicUrl.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请输入播放内容！"));
        edtMusicUrl->setFocus();
        return;
    }
    // An announcement is spoken at once and its sound played.
    if (FSoundRow->SpeechChosen()) {
        if (const QString problem = MakeSpeechFile(musicUrl); !problem.isEmpty()) {
            lblMsg->setText(QStringLiteral("提示: ") + problem);
            return;
        }
        musicUrl = SpeechFile(musicUrl);
    }
    // An empty answer means the test started; otherwise it names the plan now playing, and nothing
    // starts.
    const QString playing = FContext.TestListen(musicUrl);
    if (!playing.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 正在播放计划“%1”，请在它结束后试听").arg(playing));
        return;
    }
    FTestMusic = musicUrl;
    btnTestListen->setText(QStringLiteral("停止"));
    btnTestListen->setToolTip(QStringLiteral("停止试听"));
    tmrTestListen->start();
    // Run once at once, so the countdown shows without waiting the first 200 ms.
    tmrTestListenTimer();
}

void TfrmEditMaster::tmrTestListenTimer() {
    // Over when its music has played out, failed, was stopped in the main window or gave way to a plan.
    const QString countdown = FContext.TestCountdown ? FContext.TestCountdown(FTestMusic) : QString();
    if (countdown.isEmpty()) {
        StopTestListen();
        return;
    }
    lblTestTime->setText(countdown);
}

void TfrmEditMaster::StopTestListen() {
    tmrTestListen->stop();
    // The player is stopped only while this test still counts down and both callbacks exist;
    // otherwise only the window's state is reset.
    if (!FTestMusic.isEmpty() && FContext.StopTestListen && FContext.TestCountdown &&
        !FContext.TestCountdown(FTestMusic).isEmpty())
        FContext.StopTestListen(); // only the test listening: a plan that took over the player plays on
    FTestMusic.clear();
    btnTestListen->setText(QStringLiteral("试听"));
    btnTestListen->setToolTip(QStringLiteral("试听这个音乐文件"));
    lblTestTime->clear();
}

void TfrmEditMaster::SelectFolder() {
    if (!dlgSelectFolder) {
        dlgSelectFolder = new QFileDialog(this, QStringLiteral("选择音乐文件夹"));
        dlgSelectFolder->setObjectName(QStringLiteral("dlgSelectFolder"));
        dlgSelectFolder->setFileMode(QFileDialog::Directory);
        dlgSelectFolder->setOption(QFileDialog::ShowDirsOnly);
        connect(dlgSelectFolder, &QFileDialog::fileSelected, this,
                [this](const QString& folder) { RunGuarded([this, folder] { edtMusicUrl->setText(folder); }); });
    }
    const QString current = edtMusicUrl->text().trimmed();
    // Opens at the field's folder when it names an existing one, else at MusicDialogFolder.
    dlgSelectFolder->setDirectory(!current.isEmpty() && QFileInfo(current).isDir() ? current : MusicDialogFolder());
    dlgSelectFolder->open();
}

void TfrmEditMaster::cbbBeginHourChange() {
    ShowPlanLong();
}

void TfrmEditMaster::chkLimitDateClick() {
    deLimitBeginDate->setEnabled(chkLimitDate->isChecked());
    deLimitEndDate->setEnabled(chkLimitDate->isChecked());
}

void TfrmEditMaster::btnCancelClick() {
    close();
}

bool TfrmEditMaster::AcceptsDrag(const QMimeData* mime) const {
    return !LocalFiles(mime).isEmpty();
}

void TfrmEditMaster::DropFiles(const QMimeData* mime) {
    lblMsg->clear();
    // Files are taken in drop order, and the last one accepted stays in edtMusicUrl. The first
    // non-MP3 ends the loop, so dropping a.mp3 then b.txt leaves a.mp3 with the "只能选择mp3" hint.
    for (const QString& file : LocalFiles(mime)) {
        // With a folder as 播放内容, a dropped folder is taken as it is.
        if (FSoundRow->FolderChosen() && QFileInfo(file).isDir()) {
            edtMusicUrl->setText(file);
            continue;
        }
        if (!IsMp3Path(file)) {
            lblMsg->setText(QStringLiteral("提示: 只能选择mp3！"));
            return;
        }
        edtMusicUrl->setText(file);
    }
}

void TfrmEditMaster::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // File drops reach the window wherever they land in it, also on the text boxes (which take dropped text)
    // and on the kind's own controls.
    for (QWidget* child : findChildren<QWidget*>())
        if (child->window() == this)
            child->installEventFilter(this);
}

void TfrmEditMaster::hideEvent(QHideEvent* event) {
    // The music heard while choosing it does not play on behind a closed window.
    if (!FTestMusic.isEmpty())
        RunGuarded([this] { StopTestListen(); });
    QWidget::hideEvent(event);
}

bool TfrmEditMaster::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Accepting and
        // returning true keeps a child such as a line edit from taking the drag as text.
        if (auto* drag = static_cast<QDragMoveEvent*>(event); AcceptsDrag(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (auto* drop = static_cast<QDropEvent*>(event); AcceptsDrag(drop->mimeData())) {
            // Sent to the window's own dropEvent so that drops on children are handled the same
            // way.
            dropEvent(drop);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmEditMaster::keyPressEvent(QKeyEvent* event) {
    if (!HandleWindowKey(this, event, btnOK))
        QWidget::keyPressEvent(event);
}

void TfrmEditMaster::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void TfrmEditMaster::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void TfrmEditMaster::dropEvent(QDropEvent* event) {
    // The drop is accepted before DropFiles runs, even when DropFiles then refuses a file.
    event->acceptProposedAction();
    RunGuarded([this, event] { DropFiles(event->mimeData()); });
}
