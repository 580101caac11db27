// The settings of the machine around the bells: the output lead, the sleep lock, the wake alarm.
#include "IniHelper.h"
#include "uSettingsKeys.h"

#include <algorithm>

int ReadIntSetting(const TIniFile& ini, const QString& key, int minimum, int maximum, int defaultValue) {
    bool ok = false;
    // The text is trimmed first, so " 10 " reads as 10; an unset key, or text such as "abc", fails
    // toInt and gives defaultValue.
    const int value = ini.ReadString(kSettingsSection, key, QString()).trimmed().toInt(&ok);
    // Numbers out of range are held at the nearer bound rather than dropped: with 2..30, "45"
    // gives 30 and "0" gives 2.
    return ok ? std::clamp(value, minimum, maximum) : defaultValue;
}

int ReadOutputLeadSetting(const TIniFile& ini) {
    return ReadIntSetting(ini, kOutputLeadKey, kMinOutputLeadSeconds, kMaxOutputLeadSeconds, kDefaultOutputLeadSeconds);
}

bool ReadSleepInhibitSetting(const TIniFile& ini) {
    return ini.ReadBool(kSettingsSection, kSleepInhibitKey, true);
}

bool ReadWakeAlarmSetting(const TIniFile& ini) {
    return ini.ReadBool(kSettingsSection, kWakeAlarmKey, true);
}

int ReadWakeLeadSetting(const TIniFile& ini) {
    return ReadIntSetting(ini, kWakeLeadKey, kMinWakeLeadMinutes, kMaxWakeLeadMinutes, kDefaultWakeLeadMinutes);
}
