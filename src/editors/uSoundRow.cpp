/*
 * Builds one row of sound controls (fade in, fade out, volume, content kind, priority) on a window
 * at a given top, and converts between them and TPlanSound. The content combo's index is the
 * TPlanContent value, so its items must stay in the enum's order: Sound, SetSound, FolderChosen
 * and SpeechChosen all rely on that. Only the labelled controls the row needs later are kept as
 * members; the other labels belong to the window.
 */
#include "uSoundRow.h"

#include "uWindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

QSpinBox* MakeSpin(QWidget* window, const QString& name, int left, int top, int width, int maximum,
                   const QString& suffix) {
    auto* box = MakeControl<QSpinBox>(window, name, left, top, width, 24);
    // Values run from 0 to maximum; anything outside is clamped by the spin box.
    box->setRange(0, maximum);
    box->setSuffix(suffix);
    // Keys and the wheel step by one; typing a number works as well.
    box->setAccelerated(true);
    return box;
}

QLabel* MakeLabel(QWidget* window, const QString& name, int left, int top, int width, const QString& text) {
    // Moved down one and two pixels shorter than the 24-high controls, so the text sits within the
    // row at top+1..top+23.
    auto* label = MakeControl<QLabel>(window, name, left, top + 1, width, 22);
    label->setText(text);
    return label;
}

} // namespace

TSoundRow::TSoundRow(QWidget* window, int top) {
    lblAdvanced = MakeLabel(window, QStringLiteral("lblAdvanced"), 15, top, 36, QStringLiteral("高级:"));
    MakeLabel(window, QStringLiteral("lblFadeIn"), 52, top, 28, QStringLiteral("淡入"));
    speFadeIn = MakeSpin(window, QStringLiteral("speFadeIn"), 80, top, 64, kMaxFadeSeconds, QStringLiteral(" 秒"));
    MakeLabel(window, QStringLiteral("lblFadeOut"), 150, top, 28, QStringLiteral("淡出"));
    speFadeOut = MakeSpin(window, QStringLiteral("speFadeOut"), 178, top, 64, kMaxFadeSeconds, QStringLiteral(" 秒"));
    MakeLabel(window, QStringLiteral("lblVolume"), 248, top, 28, QStringLiteral("音量"));
    // Volume is a percentage, so its maximum is 100 rather than the fade limit.
    speVolume = MakeSpin(window, QStringLiteral("speVolume"), 276, top, 72, 100, QStringLiteral(" %"));
    const QString fadeHint = QStringLiteral("0 为不淡入淡出。淡出在结束时间结束，音乐先放完时在音乐末尾结束");
    speFadeIn->setToolTip(fadeHint);
    speFadeOut->setToolTip(fadeHint);
    speVolume->setToolTip(QStringLiteral("本计划的音量（音乐文件原音量的百分比），不改变系统音量"));
    cbbContent = MakeControl<QComboBox>(window, QStringLiteral("cbbContent"), 356, top, 140, 24);
    // In TPlanContent's order.
    cbbContent->addItems({QStringLiteral("音乐文件"), QStringLiteral("文件夹（按名称）"),
                          QStringLiteral("文件夹（随机）"), QStringLiteral("语音播报")});
    cbbContent->setToolTip(QStringLiteral("文件夹：依次播放文件夹中的MP3文件，直到结束时间。"
                                          "语音播报：播放内容处填写要播报的文字，保存时合成为普通话语音"));
    chkPriority = MakeControl<QCheckBox>(window, QStringLiteral("chkPriority"), 504, top + 1, 66, 22);
    chkPriority->setText(QStringLiteral("优先"));
    chkPriority->setToolTip(QStringLiteral("到时打断正在播放的计划，本计划播完后原计划从打断处继续"));
    // A new row starts out showing TPlanSound's defaults, not the spin boxes' zeros.
    SetSound(TPlanSound{});
}

bool TSoundRow::FolderChosen() const {
    const int content = cbbContent->currentIndex();
    // Either folder entry counts, by name or shuffled.
    return content == static_cast<int>(TPlanContent::FolderByName) ||
           content == static_cast<int>(TPlanContent::FolderShuffled);
}

bool TSoundRow::SpeechChosen() const {
    return cbbContent->currentIndex() == static_cast<int>(TPlanContent::Speech);
}

TPlanSound TSoundRow::Sound() const {
    return {speFadeIn->value(),
            speFadeOut->value(),
            speVolume->value(),
            chkPriority->isChecked(),
            static_cast<TPlanContent>(std::max(cbbContent->currentIndex(), 0)),
            QString()};
}

void TSoundRow::SetSound(const TPlanSound& sound) {
    speFadeIn->setValue(sound.FadeInSeconds);
    speFadeOut->setValue(sound.FadeOutSeconds);
    speVolume->setValue(sound.VolumePercent);
    chkPriority->setChecked(sound.Priority);
    // Relies on the combo items following TPlanContent's order.
    cbbContent->setCurrentIndex(static_cast<int>(sound.Content));
}

QList<QWidget*> TSoundRow::TabChain() const {
    // Tab order follows the row from left to right: fades, volume, content, then priority.
    return {speFadeIn, speFadeOut, speVolume, cbbContent, chkPriority};
}
