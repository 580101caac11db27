#include "ufrmSetting.h"

#include "IniHelper.h"
#include "TPulseOutputs.h"
#include "uAutostart.h"
#include "uClock.h"
#include "uMessages.h"
#include "uRecords.h"
#include "uSettingsKeys.h"
#include "uProgramFont.h"

#include "uWindowHelpers.h"
#include "uWindowKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <type_traits>

namespace {

const QString kAutostartFailed = QStringLiteral("设置【开机自动启动】失败，可能被360、金山等软件阻止！");
const QString kSaveFailed = QStringLiteral("保存设置失败，无法写入配置文件！");
const QString kDefaultOutput = QStringLiteral("系统默认输出设备");
// The catch-up switch sits under the log-on switch and moves everything below it down by this much.
constexpr int kCatchUpRow = 28;
// The output and the machine's rows stand in a right-hand column, so the window keeps a height that fits a
// 600-pixel screen: labels at kRightLeft, pickers at kRightPicker, rows 32 apart from the log-on switch's top.
constexpr int kRightLeft = 400;
constexpr int kRightPicker = kRightLeft + 183;
constexpr int kRightWidth = 265;
constexpr int kOutputDeviceTop = 75;
constexpr int kOutputDelayTop = kOutputDeviceTop + 32;
constexpr int kOutputLeadTop = kOutputDelayTop + 32;
// Under the output rows: a line, then the machine's rows (sleep lock, wake alarm and its state, which may take
// two lines).
constexpr int kDesktopLineTop = kOutputLeadTop + 32;
constexpr int kSleepInhibitTop = kDesktopLineTop + 12;
constexpr int kWakeAlarmTop = kSleepInhibitTop + 28;
constexpr int kWakeStatusTop = kWakeAlarmTop + 28;
// The hint and the buttons sit under the restart rows and the line below them.
constexpr int kHintTop = 333 + kCatchUpRow;
constexpr int kButtonsTop = 361 + kCatchUpRow;

QString SwitchText(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

TfrmSetting::TfrmSetting(std::function<QString()> programPath, std::function<void()> onSaved, const TClock& clock,
                         QWidget* parent)
    : QWidget(parent), FProgramPath(std::move(programPath)), FOnSaved(std::move(onSaved)), FClock(clock) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("系统设置"));
    // A fixed dialog frame: title, system menu and minimize, never resized; a dialog stays on top of the main
    // window (the window manager is told it belongs to it).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kRightLeft + kRightWidth + 20, 403 + kCatchUpRow);
    setFont(ProgramFont(13));
    CreateControls();
    ConnectEvents();
}

void TfrmSetting::CreateControls() {
    lbl1 = MakeControl<QLabel>(this, QStringLiteral("lbl1"), 5, 5, 394, 64);
    lbl1->setText(QStringLiteral("提示: \r\n若设置失败或无效，通常是启动项被360、金山等阻止引起，\r\n"
                                 "请选择“允许”以保证设置成功生效。\r\n"));
    lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    chkAutorun = MakeControl<QCheckBox>(this, QStringLiteral("chkAutorun"), 71, 75, 119, 22);
    chkAutorun->setText(QStringLiteral("开机自动启动"));
    chkCatchUp = MakeControl<QCheckBox>(this, QStringLiteral("chkCatchUp"), 71, 75 + kCatchUpRow, 320, 22);
    chkCatchUp->setText(QStringLiteral("补播：错过开始时间的计划在结束时间之前补播"));

    sbvl1 = MakeControl<QFrame>(this, QStringLiteral("sbvl1"), 71, 107 + kCatchUpRow, 265, 2);
    sbvl2 = MakeControl<QFrame>(this, QStringLiteral("sbvl2"), 71, 215 + kCatchUpRow, 265, 2);
    sbvl3 = MakeControl<QFrame>(this, QStringLiteral("sbvl3"), 71, 323 + kCatchUpRow, 265, 2);
    for (QFrame* line : {sbvl1, sbvl2, sbvl3}) {
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    // Between the two columns.
    sbvlColumns = MakeControl<QFrame>(this, QStringLiteral("sbvlColumns"), kRightLeft - 30, kOutputDeviceTop, 2,
                                      kButtonsTop + 25 - kOutputDeviceTop);
    sbvlColumns->setFrameShape(QFrame::VLine);
    sbvlColumns->setFrameShadow(QFrame::Sunken);

    // Captions and places of the switches of kTimeSwitchKeys, in the same order; the objects are named after
    // their switch key (chkShutdown1, tpShutdown1, ...).
    struct TRow {
        const char16_t* Caption;
        int Top;
    };
    static constexpr TRow kRows[] = {
        {u"定时关机1  (24小时制):", 119}, {u"定时关机2  (24小时制):", 151}, {u"定时关机3  (24小时制):", 183},
        {u"定时重启1  (24小时制):", 227}, {u"定时重启2  (24小时制):", 259}, {u"定时重启3  (24小时制):", 291},
    };
    for (size_t i = 0; i < FTimeSwitches.size(); ++i) {
        const TRow& row = kRows[i];
        const QString& name = kTimeSwitchKeys[i].SwitchKey;
        TTimeSwitch& timeSwitch = FTimeSwitches[i];
        const int top = row.Top + kCatchUpRow;
        timeSwitch.Check = MakeControl<QCheckBox>(this, QStringLiteral("chk") + name, 71, top, 178, 22);
        timeSwitch.Check->setText(QString::fromUtf16(row.Caption));
        timeSwitch.Picker = MakeControl<QTimeEdit>(this, QStringLiteral("tp") + name, 254, top - 1, 80, 24);
        timeSwitch.Picker->setDisplayFormat(kTimeFormat);
        timeSwitch.Picker->setTime(QTime(0, 0, 0));
        SelectSectionOnClick(timeSwitch.Picker);
        timeSwitch.Picker->setEnabled(false);
        timeSwitch.SwitchKey = kTimeSwitchKeys[i].SwitchKey;
        timeSwitch.TimeKey = kTimeSwitchKeys[i].TimeKey;
    }

    lblOutputDevice =
        MakeControl<QLabel>(this, QStringLiteral("lblOutputDevice"), kRightLeft, kOutputDeviceTop, 68, 22);
    lblOutputDevice->setText(QStringLiteral("输出设备"));
    // Pick-only: an output is chosen from what the server offers, never typed.
    cbbOutputDevice = MakeControl<QComboBox>(this, QStringLiteral("cbbOutputDevice"), kRightLeft + 70,
                                             kOutputDeviceTop - 1, kRightWidth - 70, 24);
    cbbOutputDevice->setEditable(false);
    cbbOutputDevice->addItem(kDefaultOutput, QString());
    lblOutputDevice->setBuddy(cbbOutputDevice);
    lblOutputDelay = MakeControl<QLabel>(this, QStringLiteral("lblOutputDelay"), kRightLeft, kOutputDelayTop, 178, 22);
    lblOutputDelay->setText(QStringLiteral("输出延迟补偿 (毫秒)"));
    edtOutputDelay =
        MakeControl<QSpinBox>(this, QStringLiteral("edtOutputDelay"), kRightPicker, kOutputDelayTop - 1, 80, 24);
    edtOutputDelay->setRange(0, kMaxOutputDelayMs);
    lblOutputDelay->setBuddy(edtOutputDelay);
    lblOutputLead = MakeControl<QLabel>(this, QStringLiteral("lblOutputLead"), kRightLeft, kOutputLeadTop, 178, 22);
    lblOutputLead->setText(QStringLiteral("铃声前唤醒输出 (秒)"));
    lblOutputLead->setToolTip(
        QStringLiteral("每次播放前提前打开声音输出并播放静音，使休眠的音箱、HDMI或USB声卡按时醒来"));
    edtOutputLead =
        MakeControl<QSpinBox>(this, QStringLiteral("edtOutputLead"), kRightPicker, kOutputLeadTop - 1, 80, 24);
    edtOutputLead->setRange(kMinOutputLeadSeconds, kMaxOutputLeadSeconds);
    lblOutputLead->setBuddy(edtOutputLead);

    sbvl4 = MakeControl<QFrame>(this, QStringLiteral("sbvl4"), kRightLeft, kDesktopLineTop, kRightWidth, 2);
    sbvl4->setFrameShape(QFrame::HLine);
    sbvl4->setFrameShadow(QFrame::Sunken);
    chkSleepInhibit =
        MakeControl<QCheckBox>(this, QStringLiteral("chkSleepInhibit"), kRightLeft, kSleepInhibitTop, kRightWidth, 22);
    chkSleepInhibit->setText(QStringLiteral("今天还有计划时阻止系统休眠"));
    chkWakeAlarm = MakeControl<QCheckBox>(this, QStringLiteral("chkWakeAlarm"), kRightLeft, kWakeAlarmTop, 178, 22);
    chkWakeAlarm->setText(QStringLiteral("自动开机，提前 (分钟):"));
    chkWakeAlarm->setToolTip(
        QStringLiteral("定时关机或系统休眠时，设置电脑在下一个计划之前自动开机（需要BIOS支持定时唤醒）"));
    edtWakeLead = MakeControl<QSpinBox>(this, QStringLiteral("edtWakeLead"), kRightPicker, kWakeAlarmTop - 1, 80, 24);
    edtWakeLead->setRange(kMinWakeLeadMinutes, kMaxWakeLeadMinutes);
    lblWakeStatus =
        MakeControl<QLabel>(this, QStringLiteral("lblWakeStatus"), kRightLeft, kWakeStatusTop, kRightWidth, 54);
    lblWakeStatus->setTextFormat(Qt::PlainText);
    lblWakeStatus->setWordWrap(true);
    lblWakeStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblMsg = MakeControl<QLabel>(this, QStringLiteral("lblMsg"), 71, kHintTop, 265, 22);
    QFont bold = lblMsg->font();
    bold.setBold(true);
    lblMsg->setFont(bold);
    lblMsg->setText(QStringLiteral("提示: -"));

    btnSave = MakeControl<QPushButton>(this, QStringLiteral("btnSave"), 71, kButtonsTop, 75, 25);
    btnSave->setText(QStringLiteral("保存"));
    btnReset = MakeControl<QPushButton>(this, QStringLiteral("btnReset"), 163, kButtonsTop, 75, 25);
    btnReset->setText(QStringLiteral("全部取消"));
    btnClose = MakeControl<QPushButton>(this, QStringLiteral("btnClose"), 255, kButtonsTop, 75, 25);
    btnClose->setText(QStringLiteral("取消"));
    // Enter on a focused button presses that button; Enter anywhere else saves (keyPressEvent).
    for (QPushButton* button : {btnSave, btnReset, btnClose})
        button->setAutoDefault(true);
    btnSave->setDefault(true);
}

void TfrmSetting::ConnectEvents() {
    connect(btnSave, &QPushButton::clicked, this, &TfrmSetting::btnSaveClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmSetting::btnResetClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSetting::btnCloseClick);
    // A long description is cut short in the box; its tool tip shows it whole.
    connect(cbbOutputDevice, &QComboBox::currentTextChanged, cbbOutputDevice, &QComboBox::setToolTip);
    // toggled, not clicked: checking a box from code (load, reset) must also move its picker.
    for (const TTimeSwitch& timeSwitch : FTimeSwitches)
        connect(timeSwitch.Check, &QCheckBox::toggled, this, [this, &timeSwitch] { chkTimeSwitchClick(timeSwitch); });
    connect(chkWakeAlarm, &QCheckBox::toggled, edtWakeLead, &QSpinBox::setEnabled);
}

void TfrmSetting::SetWakeStatus(std::function<QString()> text, std::function<bool()> failed) {
    FWakeStatus = std::move(text);
    FWakeFailed = std::move(failed);
    ShowWakeStatus();
}

void TfrmSetting::ShowWakeStatus() {
    const QString text = FWakeStatus ? FWakeStatus() : QString();
    lblWakeStatus->setText(text);
    lblWakeStatus->setToolTip(text);
    // Said plainly, in the alert colour, when it could not be set.
    const bool failed = FWakeFailed && FWakeFailed();
    lblWakeStatus->setStyleSheet(failed ? QStringLiteral("color: #c00000;") : QString());
}

void TfrmSetting::ShowSettings() {
    if (!isVisible()) {
        show();
        return;
    }
    BringToFront(this);
}

void TfrmSetting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show by the program reloads; the window system showing it again (un-minimize) does not.
    if (!event->spontaneous()) {
        CenterOnParent();
        LoadSettings();
    }
}

void TfrmSetting::keyPressEvent(QKeyEvent* event) {
    if (!HandleWindowKey(this, event, btnSave))
        QWidget::keyPressEvent(event);
}

void TfrmSetting::CenterOnParent() {
    if (QWidget* owner = parentWidget())
        CenterOver(this, owner->window()->frameGeometry());
}

void TfrmSetting::LoadSettings() {
    // One reading of the file for the whole window.
    const TIniFile ini(kConfigFile);
    chkAutorun->setChecked(ReadSwitchSetting(ini, kAutorunKey));
    chkCatchUp->setChecked(ReadCatchUpSetting(ini));
    for (const TTimeSwitch& timeSwitch : FTimeSwitches) {
        timeSwitch.Check->setChecked(ReadSwitchSetting(ini, timeSwitch.SwitchKey));
        timeSwitch.Picker->setTime(ReadTimeSetting(ini, timeSwitch.TimeKey));
        timeSwitch.Picker->setEnabled(timeSwitch.Check->isChecked());
    }
    LoadOutputDevices(ReadOutputDeviceSetting(ini));
    edtOutputDelay->setValue(ReadOutputDelaySetting(ini));
    edtOutputLead->setValue(ReadOutputLeadSetting(ini));
    chkSleepInhibit->setChecked(ReadSleepInhibitSetting(ini));
    chkWakeAlarm->setChecked(ReadWakeAlarmSetting(ini));
    edtWakeLead->setValue(ReadWakeLeadSetting(ini));
    edtWakeLead->setEnabled(chkWakeAlarm->isChecked());
    ShowWakeStatus();
}

void TfrmSetting::LoadOutputDevices(const QString& saved) {
    cbbOutputDevice->clear();
    cbbOutputDevice->addItem(kDefaultOutput, QString());
    const QList<TOutputDevice> devices = ListOutputDevices();
    QStringList descriptions;
    for (const TOutputDevice& device : devices)
        descriptions << device.Description;
    for (const TOutputDevice& device : devices) {
        // Two outputs of one description (two equal sound cards) are told apart by their names.
        const QString text = descriptions.count(device.Description) > 1
                                 ? QStringLiteral("%1 (%2)").arg(device.Description, device.Name)
                                 : device.Description;
        cbbOutputDevice->addItem(text, device.Name);
        cbbOutputDevice->setItemData(cbbOutputDevice->count() - 1, device.Name, Qt::ToolTipRole);
    }
    // An output that is unplugged now stays chosen, so that opening and saving the window keeps the choice; the
    // player uses the default output meanwhile.
    if (!saved.isEmpty() && cbbOutputDevice->findData(saved) < 0)
        cbbOutputDevice->addItem(QStringLiteral("%1（未连接）").arg(saved), saved);
    cbbOutputDevice->setCurrentIndex(std::max(0, cbbOutputDevice->findData(saved)));
}

void TfrmSetting::btnSaveClick() {
    // The log-on entry follows the settings only once they are saved: a failed save changes nothing.
    if (SaveToFile()) {
        ApplyAutostart();
        lblMsg->setText(QStringLiteral("提示: ") + FClock.Now().time().toString(kTimeFormat) +
                        QStringLiteral(" 设置保存成功！"));
    } else {
        Messages().ShowError(kSaveFailed);
    }
    // Reload also after a failure: the main window then acts on what the file really holds.
    if (FOnSaved)
        FOnSaved();
    ShowWakeStatus();
}

void TfrmSetting::ApplyAutostart() {
    if (!chkAutorun->isChecked()) {
        DeleteAutostart(kAutostartName); // an entry that is not there is no error to the user
        return;
    }
    if (WriteAutostart(kAutostartName, FProgramPath()))
        return;
    Messages().ShowError(kAutostartFailed);
    chkAutorun->setChecked(false);
    // The file says what is true: no start at log-on.
    TIniFile ini(kConfigFile);
    ini.WriteString(kSettingsSection, kAutorunKey, SwitchText(false));
    ini.Save();
}

bool TfrmSetting::SaveToFile() {
    // Every key in one reading and one write: the file holds all of the window or none of it.
    TIniFile ini(kConfigFile);
    auto write = [&ini](const QString& key, const QString& value) { ini.WriteString(kSettingsSection, key, value); };
    write(kAutorunKey, SwitchText(chkAutorun->isChecked()));
    write(kCatchUpKey, SwitchText(chkCatchUp->isChecked()));
    // Shutdown switches, shutdown times, restart switches, restart times; the times also when off.
    for (size_t group = 0; group < FTimeSwitches.size(); group += 3) {
        for (size_t i = group; i < group + 3; ++i)
            write(FTimeSwitches[i].SwitchKey, SwitchText(FTimeSwitches[i].Check->isChecked()));
        for (size_t i = group; i < group + 3; ++i)
            write(FTimeSwitches[i].TimeKey, FTimeSwitches[i].Picker->time().toString(kTimeFormat));
    }
    write(kOutputDeviceKey, cbbOutputDevice->currentData().toString());
    write(kOutputDelayKey, QString::number(edtOutputDelay->value()));
    write(kOutputLeadKey, QString::number(edtOutputLead->value()));
    write(kSleepInhibitKey, SwitchText(chkSleepInhibit->isChecked()));
    write(kWakeAlarmKey, SwitchText(chkWakeAlarm->isChecked()));
    write(kWakeLeadKey, QString::number(edtWakeLead->value()));
    return ini.Save();
}

void TfrmSetting::btnResetClick() {
    // Only the screen changes; the file and the main window keep the old settings until a save.
    chkAutorun->setChecked(false);
    chkCatchUp->setChecked(false);
    for (const TTimeSwitch& timeSwitch : FTimeSwitches)
        timeSwitch.Check->setChecked(false);
}

void TfrmSetting::btnCloseClick() {
    close();
}

void TfrmSetting::chkTimeSwitchClick(const TTimeSwitch& timeSwitch) {
    timeSwitch.Picker->setEnabled(timeSwitch.Check->isChecked());
}
