#pragma once

#include "uRecords.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

// The 高级 row of the plan editors, under 限制日期: how the plan's music sounds (淡入, 淡出 in seconds, 音量 in
// percent of the file's level), whether 播放内容 is a file, a folder of MP3s (played in name order or shuffled) or
// a text spoken in Mandarin (语音播报), and whether it interrupts music that plays (优先). Its defaults play the file
// as it is, queued, as plans played before the row existed.
struct TSoundRow {
    // Makes the row's controls in `window` at `top`.
    TSoundRow(QWidget* window, int top);

    TPlanSound Sound() const;
    // 播放内容 names a folder.
    bool FolderChosen() const;
    // 播放内容 is the text of a spoken announcement (语音播报).
    bool SpeechChosen() const;
    void SetSound(const TPlanSound& sound);
    // The row's inputs, in tab order.
    QList<QWidget*> TabChain() const;

    QLabel* lblAdvanced = nullptr;
    QSpinBox* speFadeIn = nullptr;
    QSpinBox* speFadeOut = nullptr;
    QSpinBox* speVolume = nullptr;
    QComboBox* cbbContent = nullptr;
    QCheckBox* chkPriority = nullptr;
};
