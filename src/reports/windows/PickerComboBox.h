#pragma once

#include <QComboBox>
#include <functional>
#include <optional>

// A filter box whose drop-down opens a selection dialog instead of a list: the dialog's choice
// becomes the box's text. Typing can be suppressed, so only a choice fills the box.
class PickerComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PickerComboBox(bool typingAllowed, QWidget *parent = nullptr);

    // Returns the chosen text, or nothing to keep the box as it is.
    void setPicker(std::function<std::optional<QString>()> picker) { m_picker = std::move(picker); }
    QString text() const;
    void setText(const QString &text);
    void showPopup() override;

private:
    std::function<std::optional<QString>()> m_picker;
};
