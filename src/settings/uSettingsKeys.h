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

// The delay compensation as saved, in 0..kMaxOutputDelayMs; 0 when unset or not a number.
int ReadOutputDelaySetting(const TIniFile& ini);
int ReadOutputDelaySetting();
