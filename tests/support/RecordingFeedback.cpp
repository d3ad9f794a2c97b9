/*
 * Keeps each prompt in order and answers with the preset passwordAnswer.
 */
#include "tests/support/RecordingFeedback.h"

std::optional<QString> RecordingFeedback::AskPassword(const QString &prompt)
{
    prompts << prompt;
    return passwordAnswer;
}
