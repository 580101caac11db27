#pragma once

#include <QString>
#include <QTime>

#include <array>

class TIniFile;

// The keys of the settings file, shared by the settings window that writes them and the code that acts on them.
inline const QString kSettingsSection = QStringLiteral("Main");
inline const QString kAutorunKey = QStringLiteral("Autorun");
inline const QString kCatchUpKey = QStringLiteral("CatchUp");
// The sound server's name of the chosen output; empty or missing for the server's default output.
inline const QString kOutputDeviceKey = QStringLiteral("OutputDevice");
// Delay compensation (输出延迟补偿) in milliseconds: how much earlier than the server's own latency a bell must
// start, for outputs whose delay the server cannot see (a Snapcast room hears the pipe sink a buffer later).
inline const QString kOutputDelayKey = QStringLiteral("OutputDelay");
inline constexpr int kMaxOutputDelayMs = 5000;
// The output is kept awake (its stream open and playing silence) this many seconds before each bell, so that an
// output that sleeps when idle (HDMI, USB, suspend-on-idle) is awake for the first frame. At least the time the
// music takes to open.
inline const QString kOutputLeadKey = QStringLiteral("OutputLead");
inline constexpr int kMinOutputLeadSeconds = 2;
inline constexpr int kMaxOutputLeadSeconds = 30;
inline constexpr int kDefaultOutputLeadSeconds = 5;
// The desktop may not sleep while bells remain today (on when unset).
inline const QString kSleepInhibitKey = QStringLiteral("SleepInhibit");
// At a timed shutdown and before the system sleeps, the RTC wake alarm is set this many minutes before the next
// bell (on when unset).
inline const QString kWakeAlarmKey = QStringLiteral("WakeAlarm");
inline const QString kWakeLeadKey = QStringLiteral("WakeLead");
inline constexpr int kMinWakeLeadMinutes = 1;
inline constexpr int kMaxWakeLeadMinutes = 120;
inline constexpr int kDefaultWakeLeadMinutes = 5;

// One time switch: its on/off key and its time key.
struct TTimeSwitchKeys {
    QString SwitchKey;
    QString TimeKey;
};
// The three shutdown switches, then the three restart switches, in the order they are saved.
inline const std::array<TTimeSwitchKeys, 6> kTimeSwitchKeys = {{
    {QStringLiteral("Shutdown1"), QStringLiteral("ShutTime1")},
    {QStringLiteral("Shutdown2"), QStringLiteral("ShutTime2")},
    {QStringLiteral("Shutdown3"), QStringLiteral("ShutTime3")},
    {QStringLiteral("Restart1"), QStringLiteral("RestTime1")},
    {QStringLiteral("Restart2"), QStringLiteral("RestTime2")},
    {QStringLiteral("Restart3"), QStringLiteral("RestTime3")},
}};

// Each reader takes the settings file as read once (TIniFile of kConfigFile); the forms without one read it for
// that key alone.

// A switch of section "Main" as saved; off when unset.
bool ReadSwitchSetting(const TIniFile& ini, const QString& key);
// A time of section "Main" as saved (IniTime, so "7:00:00" is 07:00:00); 00:00:00 when unset or not a time.
// The settings window shows it and the shutdown check acts on it: one reading for both.
QTime ReadTimeSetting(const TIniFile& ini, const QString& key);

// The catch-up switch (补播) as saved; off when unset.
bool ReadCatchUpSetting(const TIniFile& ini);
bool ReadCatchUpSetting();

// The chosen output's name as saved; empty for the default output.
QString ReadOutputDeviceSetting(const TIniFile& ini);
QString ReadOutputDeviceSetting();

// A whole number of section "Main" as saved, held to minimum..maximum; defaultValue when unset or not a number.
int ReadIntSetting(const TIniFile& ini, const QString& key, int minimum, int maximum, int defaultValue);

// The output lead in seconds, the sleep lock and wake alarm switches, the wake alarm's lead in minutes.
int ReadOutputLeadSetting(const TIniFile& ini);
bool ReadSleepInhibitSetting(const TIniFile& ini);
bool ReadWakeAlarmSetting(const TIniFile& ini);
int ReadWakeLeadSetting(const TIniFile& ini);

// The delay compensation as saved, in 0..kMaxOutputDelayMs; 0 when unset or not a number.
int ReadOutputDelaySetting(const TIniFile& ini);
int ReadOutputDelaySetting();
