#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class TClock;

// The settings window: start at log-on, catch-up of missed plans, three shutdown and three restart times with their
// switches, the output device, its delay compensation and its lead, the sleep lock and the wake alarm, kept in the
// settings file. Created once, shown modeless;
// closing only hides it.
class TfrmSetting : public QWidget {
    Q_OBJECT

public:
    // programPath: the program file that log-on is to start. onSaved: called after every save
    // (the main window reloads its power settings). clock: the time shown after a save.
    TfrmSetting(std::function<QString()> programPath, std::function<void()> onSaved, const TClock& clock,
                QWidget* parent = nullptr);

    // Shows the window, or brings it to the front without reloading when it is already open.
    void ShowSettings();
    // Fills every control from the settings file, and the output list from the sound server; runs on every show.
    void LoadSettings();
    // Where the wake alarm line gets its text, and whether that text says it failed.
    void SetWakeStatus(std::function<QString()> text, std::function<bool()> failed);
    // Shows the wake alarm line again.
    void ShowWakeStatus();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One time switch: its check box, its picker and the keys they are stored under.
    struct TTimeSwitch {
        QCheckBox* Check = nullptr;
        QTimeEdit* Picker = nullptr;
        QString SwitchKey;
        QString TimeKey;
    };

    void CreateControls();
    void ConnectEvents();
    void CenterOnParent();
    bool SaveToFile();
    // Writes or removes the log-on entry as the saved settings say.
    void ApplyAutostart();
    // The sound server's outputs as they are now, with the saved one kept in the list when it is not there.
    void LoadOutputDevices(const QString& saved);

    void btnSaveClick();
    void btnResetClick();
    void btnCloseClick();
    void chkTimeSwitchClick(const TTimeSwitch& timeSwitch);

    std::function<QString()> FProgramPath;
    std::function<void()> FOnSaved;
    const TClock& FClock;

    QLabel* lbl1 = nullptr;
    QCheckBox* chkAutorun = nullptr;
    QCheckBox* chkCatchUp = nullptr;
    QFrame* sbvl1 = nullptr;
    QFrame* sbvl2 = nullptr;
    QFrame* sbvl3 = nullptr;
    QLabel* lblOutputDevice = nullptr;
    // Each item's data is the output's name; the first item, the default output, has an empty one.
    QComboBox* cbbOutputDevice = nullptr;
    QLabel* lblOutputDelay = nullptr;
    QSpinBox* edtOutputDelay = nullptr;
    QLabel* lblOutputLead = nullptr;
    QSpinBox* edtOutputLead = nullptr;
    QFrame* sbvl4 = nullptr;
    QFrame* sbvlColumns = nullptr;
    QCheckBox* chkSleepInhibit = nullptr;
    QCheckBox* chkWakeAlarm = nullptr;
    QSpinBox* edtWakeLead = nullptr;
    QLabel* lblWakeStatus = nullptr;
    std::function<QString()> FWakeStatus;
    std::function<bool()> FWakeFailed;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnClose = nullptr;
    // chkShutdown1..3 / tpShutdown1..3, then chkRestart1..3 / tpRestart1..3, in the order they are saved.
    std::array<TTimeSwitch, 6> FTimeSwitches;
};
