#pragma once

#include <functional>

class QLineEdit;
class QWidget;

// How a field takes part in input-method composition.
//
// Codes, numbers, prices, quantities, dates and barcodes are Latin: with the pinyin input method
// switched on, "SN2024A001" would otherwise arrive as "SNY024啊" and Enter would only commit the
// composition. Fields whose value only a picker gives take no typed or composed text at all, and
// open their picker from the keyboard, so that Tab reaching them is useful.
class InputMethodPolicy
{
public:
    // The input method stays off while the field has the focus (date and spin fields included).
    static void latinOnly(QWidget *field);

    // Typed keys and input-method text are refused; Enter, F2, space and Alt+Down run `pick`.
    // The field becomes read-only and gets a tooltip saying how to pick.
    static void pickOnly(QLineEdit *field, std::function<void()> pick);
    static bool isPickOnly(const QLineEdit *field);
};
