#pragma once

#include <QString>

// Spoken announcements: a text spoken in Mandarin by espeak-ng (voice "cmn") into a sound file kept beside the
// database, which the player plays like music.

// Where the sound of a text is kept: Data/Speech/<SHA-1 of the text>.wav, so one text is spoken once and a
// changed text gets a file of its own.
QString SpeechFile(const QString& text);
// Speaks the text into SpeechFile(text) unless that file is there already. Gives an error text for the box, or
// nothing. A sentence takes a few hundred milliseconds; one call at a time speaks (the voice is not shared).
QString MakeSpeechFile(const QString& text);
