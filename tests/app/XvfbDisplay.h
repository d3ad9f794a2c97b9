#pragma once
// An X server of the test's own, for what the offscreen platform cannot do (a real
// clipboard that another program fills). Started before the application object; the tests
// skip when it cannot start. HELPQEN_TEST_DISPLAY names a display number to use instead of
// a free one the server picks: an X server already there is used as it is.
#include <QProcess>
#include <QString>

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    // True when DISPLAY names a running X server and the xcb platform is chosen.
    bool Ready() const { return ready_; }
    QString Error() const { return error_; }

private:
    QProcess xvfb_;
    bool ready_ = false;
    QString error_;
};
