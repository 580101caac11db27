#include "uSoundRow.h"

#include "uWindowHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace {

QSpinBox* MakeSpin(QWidget* window, const QString& name, int left, int top, int width, int maximum,
                   const QString& suffix) {
    auto* box = MakeControl<QSpinBox>(window, name, left, top, width, 24);
    box->setRange(0, maximum);
    box->setSuffix(suffix);
    // Keys and the wheel step by one; typing a number works as well.
    box->setAccelerated(true);
    return box;
}

QLabel* MakeLabel(QWidget* window, const QString& name, int left, int top, int width, const QString& text) {
    auto* label = MakeControl<QLabel>(window, name, left, top + 1, width, 22);
    label->setText(text);
    return label;
}

} // namespace

TSoundRow::TSoundRow(QWidget* window, int top) {
    lblAdvanced = MakeLabel(window, QStringLiteral("lblAdvanced"), 15, top, 40, QStringLiteral("高级:"));
    MakeLabel(window, QStringLiteral("lblFadeIn"), 60, top, 30, QStringLiteral("淡入"));
    speFadeIn = MakeSpin(window, QStringLiteral("speFadeIn"), 92, top, 70, kMaxFadeSeconds, QStringLiteral(" 秒"));
    MakeLabel(window, QStringLiteral("lblFadeOut"), 175, top, 30, QStringLiteral("淡出"));
    speFadeOut = MakeSpin(window, QStringLiteral("speFadeOut"), 207, top, 70, kMaxFadeSeconds, QStringLiteral(" 秒"));
    MakeLabel(window, QStringLiteral("lblVolume"), 290, top, 30, QStringLiteral("音量"));
    speVolume = MakeSpin(window, QStringLiteral("speVolume"), 322, top, 75, 100, QStringLiteral(" %"));
    const QString fadeHint = QStringLiteral("0 为不淡入淡出。淡出在结束时间结束，音乐先放完时在音乐末尾结束");
    speFadeIn->setToolTip(fadeHint);
    speFadeOut->setToolTip(fadeHint);
    speVolume->setToolTip(QStringLiteral("本计划的音量（音乐文件原音量的百分比），不改变系统音量"));
    chkPriority = MakeControl<QCheckBox>(window, QStringLiteral("chkPriority"), 415, top + 1, 70, 22);
    chkPriority->setText(QStringLiteral("优先"));
    chkPriority->setToolTip(QStringLiteral("到时打断正在播放的计划，本计划播完后原计划从打断处继续"));
    SetSound(TPlanSound{});
}

TPlanSound TSoundRow::Sound() const {
    return {speFadeIn->value(), speFadeOut->value(), speVolume->value(), chkPriority->isChecked()};
}

void TSoundRow::SetSound(const TPlanSound& sound) {
    speFadeIn->setValue(sound.FadeInSeconds);
    speFadeOut->setValue(sound.FadeOutSeconds);
    speVolume->setValue(sound.VolumePercent);
    chkPriority->setChecked(sound.Priority);
}

QList<QWidget*> TSoundRow::TabChain() const {
    return {speFadeIn, speFadeOut, speVolume, chkPriority};
}
