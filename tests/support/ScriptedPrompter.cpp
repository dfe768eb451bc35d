/*
 * Plays the user in tests: what the program shows or asks is logged or counted, and replies come
 * from queues that the test fills beforehand, first in, first out.
 */
#include "ScriptedPrompter.h"

bool ScriptedPrompter::showMessage(MessageKind kind, const QString &text, const QString &caption)
{
    messages.append({kind, text, caption});
    // Only a question uses up an answer; other kinds return true and leave the queue for the next
    // question.
    if (kind == MessageKind::Question)
        return answers.isEmpty() ? false : answers.dequeue();
    return true;
}

QString ScriptedPrompter::inputText(const QString &title, const QString &prompt, bool,
                                    const QString &)
{
    prompts.append(title + QLatin1Char('|') + prompt);
    return inputs.isEmpty() ? QString() : inputs.dequeue();
}

QString ScriptedPrompter::openFileName(const QString &, const QString &)
{
    // The file and folder pickers share this queue, so paths must be queued in the order the
    // program asks, whichever picker it opens.
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedPrompter::saveFileName(const QString &, const QString &, const QString &)
{
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedPrompter::existingDirectory(const QString &)
{
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

void ScriptedPrompter::beginWait(const QString &waitText)
{
    waitTexts.append(waitText);
    ++waitDepth;
}

void ScriptedPrompter::endWait()
{
    --waitDepth;
}

int ScriptedPrompter::runDialog(QDialog &dialog)
{
    ++dialogsRun;
    // The handler leaves the queue before it runs, so a dialog it opens in turn gets the next
    // handler.
    if (!dialogs.isEmpty())
        return dialogs.dequeue()(dialog);
    return anyDialog ? anyDialog(dialog) : 0;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    for (const Message &m : messages)
        result.append(m.text);
    return result;
}

void ScriptedPrompter::clear()
{
    messages.clear();
    prompts.clear();
    waitTexts.clear();
    answers.clear();
    inputs.clear();
    fileNames.clear();
    dialogs.clear();
    // waitDepth keeps its value, so a wait still open returns to 0 at its endWait().
    dialogsRun = 0;
}
