#include "Qt_hooks.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cartaris {

// ---------------------------------------------------------------------------
// Message pump

namespace {

// Notices Qt's quit request: a modal wait spinning processEvents inside the
// main loop would otherwise never learn that the program is ending.
class TQuitWatcher : public QObject {
public:
    bool Seen = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Quit)
            Seen = true;
        return QObject::eventFilter(Watched, Event);
    }
};

bool HooksAlive = false;

} // namespace

struct TQtHostHooks::TImpl {
    TQuitWatcher Watcher;
    TQtClipboard Clip;
};

TQtHostHooks::TQtHostHooks() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        throw std::logic_error("TQtHostHooks: create the QApplication first");
    if (HooksAlive)
        throw std::logic_error("TQtHostHooks: the hooks are installed already");
    FImpl = std::make_unique<TImpl>();
    app->installEventFilter(&FImpl->Watcher);
    HooksAlive = true;

    TQuitWatcher* watcher = &FImpl->Watcher;
    Application().SetMessagePump([watcher](bool Wait) {
        if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown())
            return false;
        QCoreApplication::processEvents(Wait ? QEventLoop::WaitForMoreEvents
                                             : QEventLoop::AllEvents);
        return !watcher->Seen && !QCoreApplication::closingDown();
    });
    Clipboard().SetHost(&FImpl->Clip);
}

TQtHostHooks::~TQtHostHooks() {
    Application().SetMessagePump(nullptr);
    Clipboard().SetHost(nullptr);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&FImpl->Watcher);
    HooksAlive = false;
}

bool TQtHostHooks::QuitSeen() const noexcept {
    return FImpl->Watcher.Seen;
}

// ---------------------------------------------------------------------------
// Clipboard

void TQtClipboard::Put(const TClipboardData& Data) {
    QClipboard* clip = QGuiApplication::clipboard();
    if (clip == nullptr)
        return;
    if (!Data.Text && !Data.Image) {
        clip->clear();
        return;
    }
    auto mime = std::make_unique<QMimeData>();
    if (Data.Text)
        mime->setText(
            QString::fromUtf8(Data.Text->data(), static_cast<qsizetype>(Data.Text->size())));
    if (Data.Image) {
        const QImage image = ToQImage(*Data.Image);
        if (!image.isNull())
            mime->setImageData(image);
    }
    clip->setMimeData(mime.release()); // the clipboard takes ownership
}

TClipboardData TQtClipboard::Get() const {
    TClipboardData data;
    const QClipboard* clip = QGuiApplication::clipboard();
    const QMimeData* mime = clip != nullptr ? clip->mimeData() : nullptr;
    if (mime == nullptr)
        return data;
    if (mime->hasText()) {
        const QByteArray utf8 = mime->text().toUtf8();
        data.Text = std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull())
            data.Image = FromQImage(image);
    }
    return data;
}

// ---------------------------------------------------------------------------
// Cursors, buttons, shift state

std::optional<Qt::CursorShape> QtCursorShape(TCursor Cursor) noexcept {
    switch (Cursor) {
    case crDefault:
    case crArrow:
        return Qt::ArrowCursor;
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        break;
    }
    if (Cursor < 0)
        return Qt::ArrowCursor;
    return std::nullopt;
}

QCursor QtCursor(TCursor Cursor) {
    if (const auto shape = QtCursorShape(Cursor))
        return QCursor(*shape);
    const THostCursor c = Screen().Cursors(Cursor);
    const QImage image = ToQImage(c.Image);
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return QCursor(Qt::ArrowCursor);
    // A hot spot outside the picture would point nowhere; keep it on an edge.
    const int x = std::clamp<int>(c.HotSpot.X, 0, image.width() - 1);
    const int y = std::clamp<int>(c.HotSpot.Y, 0, image.height() - 1);
    return QCursor(QPixmap::fromImage(image), x, y);
}

std::optional<TMouseButton> QtMouseButton(Qt::MouseButton Button) noexcept {
    switch (Button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return std::nullopt;
    }
}

TShiftState QtShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) noexcept {
    TShiftState s;
    if (Modifiers.testFlag(Qt::ShiftModifier))
        s.Include(ssShift);
    if (Modifiers.testFlag(Qt::AltModifier))
        s.Include(ssAlt);
    if (Modifiers.testFlag(Qt::ControlModifier))
        s.Include(ssCtrl);
    if (Buttons.testFlag(Qt::LeftButton))
        s.Include(ssLeft);
    if (Buttons.testFlag(Qt::RightButton))
        s.Include(ssRight);
    if (Buttons.testFlag(Qt::MiddleButton))
        s.Include(ssMiddle);
    return s;
}

// ---------------------------------------------------------------------------
// Pictures

QImage ToQImage(const THostImage& Picture) {
    if (Picture.Width <= 0 || Picture.Height <= 0 ||
        Picture.Pixels.size() !=
            static_cast<std::size_t>(Picture.Width) * static_cast<std::size_t>(Picture.Height))
        return QImage();
    QImage image(Picture.Width, Picture.Height, QImage::Format_ARGB32);
    if (image.isNull())
        return image; // out of memory
    const std::size_t rowBytes = static_cast<std::size_t>(Picture.Width) * sizeof(uint32_t);
    for (int y = 0; y < Picture.Height; ++y)
        std::memcpy(image.scanLine(y),
                    Picture.Pixels.data() + static_cast<std::size_t>(y) * Picture.Width, rowBytes);
    return image;
}

THostImage FromQImage(const QImage& Image) {
    THostImage p;
    if (Image.isNull())
        return p;
    const QImage argb = Image.format() == QImage::Format_ARGB32
                            ? Image
                            : Image.convertToFormat(QImage::Format_ARGB32);
    p.Width = argb.width();
    p.Height = argb.height();
    p.Pixels.resize(static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height));
    const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * sizeof(uint32_t);
    for (int y = 0; y < p.Height; ++y)
        std::memcpy(p.Pixels.data() + static_cast<std::size_t>(y) * p.Width, argb.constScanLine(y),
                    rowBytes);
    return p;
}

} // namespace cartaris
