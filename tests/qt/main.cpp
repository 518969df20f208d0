// The Qt tests need one QApplication for the whole run. Without a display
// they use Qt's offscreen platform, also while CTest lists the cases.
#include <QApplication>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

QtMessageHandler QtDefaultHandler = nullptr;

// The offscreen platform cannot grab the mouse and says so at every capture;
// the widget's own grab, which the tests check, works all the same.
void QuietHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Msg) {
    if (Msg.contains(QLatin1String("does not support grabbing the mouse")))
        return;
    QtDefaultHandler(Type, Context, Msg);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QtDefaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
