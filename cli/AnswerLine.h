#pragma once
#include <QString>
#include <optional>

class StopSignals;

// The next line typed on standard input, read inside the event loop so that
// a stop signal ends the wait at once. Nothing at the end of input, on a
// read error, or when a stop signal came.
std::optional<QString> ReadAnswerLine(const StopSignals& stop);

// Before a prompt: what was typed at a terminal while the work before it
// ran answers nothing, so only keys pressed after the prompt appears count.
// Lines from a pipe or a file stay, each answering one prompt.
void ForgetEarlyAnswers();
