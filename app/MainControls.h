#pragma once
// The controls of the main window as its design places them, before the first layout
// pass: captions, names, fonts and design rectangles. The window wires them.
#include <QFont>
#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

struct MainControls {
    std::array<QLabel *, 4> Label1{};
    QLineEdit *Text1_0 = nullptr;
    QLineEdit *Text1_1 = nullptr;
    QPlainTextEdit *Text1_2 = nullptr;
    QPlainTextEdit *Text1_3 = nullptr;
    QListWidget *List1 = nullptr;
    std::array<QPushButton *, 6> Command1{};
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
};

// Makes the controls on window, and gives window its font.
MainControls CreateMainControls(QWidget *window);

// Places control at a rectangle in twips.
void PlaceInTwips(QWidget *control, int left, int top, int width, int height);
