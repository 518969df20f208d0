#include "Qt_geoatlaswidget.h"

#include "Plt_graphics.h"
#include "Plt_stdctrls.h"
#include "Qt_hooks.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>

#include <map>
#include <utility>

namespace cartaris {

namespace {

// The button's glyph as an icon: the first cell normal, the second (when
// there is one) disabled, the bottom-left pixel's colour transparent.
QIcon GlyphIcon(const TSpeedButton& Button) {
    const TBitmap& glyph = Button.Glyph();
    const int w = glyph.Width();
    const int h = glyph.Height();
    const int cells = Button.NumGlyphs();
    if (w < cells || h <= 0)
        return QIcon();
    QImage all = QImage(reinterpret_cast<const uchar*>(glyph.Bits()), w, h,
                        static_cast<qsizetype>(w) * 4, QImage::Format_RGB32)
                     .convertToFormat(QImage::Format_ARGB32);
    const QRgb clear = all.pixel(0, h - 1);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(all.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (row[x] == clear)
                row[x] = 0;
    }
    const int cellW = w / cells;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(all.copy(0, 0, cellW, h)), QIcon::Normal);
    if (cells >= 2)
        icon.addPixmap(QPixmap::fromImage(all.copy(cellW, 0, cellW, h)), QIcon::Disabled);
    return icon;
}

// An exclusive group refuses to uncheck its checked button; the control may
// (AllowAllUp), so the group lets go for that moment.
void SetChecked(QAbstractButton& Button, bool Checked) {
    if (Button.isChecked() == Checked)
        return;
    QButtonGroup* group = Button.group();
    if (!Checked && group != nullptr && group->exclusive()) {
        group->setExclusive(false);
        Button.setChecked(false);
        group->setExclusive(true);
    } else {
        Button.setChecked(Checked);
    }
}

QColor ToQColor(TColor Color) {
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

} // namespace

// ---------------------------------------------------------------------------
// One native widget following one control

class GeoAtlasWidget::TBinding : public TControlObserver {
public:
    TBinding(GeoAtlasWidget& Owner, TObservedControl& Control, QWidget* Widget)
        : FOwner(Owner), FControl(&Control), FWidget(Widget) {
        FPanel = dynamic_cast<TPanel*>(&Control);
        FButton = dynamic_cast<TSpeedButton*>(&Control);
        FCombo = dynamic_cast<TComboBox*>(&Control);
        if (FButton != nullptr) {
            auto* button = static_cast<QToolButton*>(Widget);
            FConnection = QObject::connect(button, &QToolButton::clicked, [this] { UserClick(); });
        } else if (FCombo != nullptr) {
            auto* combo = static_cast<QComboBox*>(Widget);
            FConnection = QObject::connect(combo, &QComboBox::activated, [this](int Index) {
                if (FCombo != nullptr && !FCombo->UserSelect(Index))
                    Sync(ccItemIndex); // refused: show the control's choice again
            });
        }
        Widget->setCursor(QtCursor(Control.Cursor()));
        for (const TControlChange c :
             {ccBounds, ccVisible, ccEnabled, ccAppearance, ccGlyph, ccDown, ccItems})
            Sync(c);
        Control.SetObserver(this);
    }
    ~TBinding() override {
        QObject::disconnect(FConnection);
        if (FControl != nullptr)
            FControl->SetObserver(nullptr); // tells Detached
    }
    TBinding(const TBinding&) = delete;
    TBinding& operator=(const TBinding&) = delete;

    TSpeedButton* Button() const noexcept { return FButton; }
    TObservedControl* Control() const noexcept { return FControl; }
    QWidget* Widget() const noexcept { return FWidget; }

    void Changed(TObservedControl& /*Control*/, TControlChange What) override {
        Sync(What);
        // A panel shown, hidden or resized moves what the atlas aligns around it.
        if (What == ccBounds || What == ccVisible)
            FOwner.PlaceMap();
    }
    void Detached(TObservedControl& /*Control*/) override {
        FControl = nullptr;
        FPanel = nullptr;
        FButton = nullptr;
        FCombo = nullptr;
    }

    void Sync(TControlChange What) {
        if (FControl == nullptr)
            return;
        switch (What) {
        case ccBounds:
            FWidget->setGeometry(FControl->Left(), FControl->Top(), FControl->Width(),
                                 FControl->Height());
            break;
        case ccVisible:
            FWidget->setVisible(FControl->Visible());
            break;
        case ccEnabled:
            FWidget->setEnabled(FControl->Enabled());
            break;
        case ccAppearance:
            SyncAppearance();
            break;
        case ccDown:
            if (FButton != nullptr)
                SetChecked(*static_cast<QToolButton*>(FWidget), FButton->Down());
            break;
        case ccGlyph:
            if (FButton != nullptr) {
                auto* button = static_cast<QToolButton*>(FWidget);
                button->setIcon(GlyphIcon(*FButton));
                button->setIconSize(QSize(FButton->Glyph().Width() / FButton->NumGlyphs(),
                                          FButton->Glyph().Height()));
            }
            break;
        case ccItems:
            if (FCombo != nullptr) {
                auto* combo = static_cast<QComboBox*>(FWidget);
                const QSignalBlocker block(combo);
                combo->clear();
                for (const std::string& item : FCombo->Items())
                    combo->addItem(QString::fromStdString(item));
                combo->setCurrentIndex(FCombo->ItemIndex());
            }
            break;
        case ccItemIndex:
            if (FCombo != nullptr) {
                auto* combo = static_cast<QComboBox*>(FWidget);
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(FCombo->ItemIndex());
            }
            break;
        }
    }

private:
    void SyncAppearance() {
        if (FPanel != nullptr) {
            auto* frame = static_cast<QFrame*>(FWidget);
            switch (FPanel->BevelOuter()) {
            case bvNone:
                frame->setFrameStyle(QFrame::NoFrame);
                break;
            case bvRaised:
                frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
                break;
            case bvLowered:
                frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                break;
            }
            frame->setLineWidth(1);
            QPalette palette = frame->palette();
            palette.setColor(QPalette::Window, ToQColor(FPanel->Color()));
            frame->setPalette(palette);
            frame->setAutoFillBackground(true);
        } else if (FButton != nullptr) {
            auto* button = static_cast<QToolButton*>(FWidget);
            button->setAutoRaise(FButton->Flat());
            button->setCheckable(FButton->GroupIndex() != 0);
            Sync(ccGlyph); // NumGlyphs cuts the glyph anew
        } else if (FCombo != nullptr) {
            static_cast<QComboBox*>(FWidget)->setEditable(FCombo->Style() != csDropDownList);
        }
    }

    void UserClick() {
        if (FButton == nullptr)
            return;
        FButton->UserClick();
        // Qt toggled its buttons before the click; the controls decide.
        FOwner.SyncButtons();
    }

    GeoAtlasWidget& FOwner;
    TObservedControl* FControl;
    QWidget* FWidget;
    TPanel* FPanel = nullptr;
    TSpeedButton* FButton = nullptr;
    TComboBox* FCombo = nullptr;
    QMetaObject::Connection FConnection; // the widget's click or choice
};

// ---------------------------------------------------------------------------

struct GeoAtlasWidget::TSaved {
    TNotifyEvent OnZoomButClick;
    TNotifyEvent OnPointerButClick;
    TNotifyEvent OnCBoxMapsChange;
};

GeoAtlasWidget::GeoAtlasWidget(QWidget* Parent)
    : GeoAtlasWidget(std::make_unique<TGeoAtlas>(nullptr), Parent) {}

GeoAtlasWidget::GeoAtlasWidget(std::unique_ptr<TGeoAtlas> Owned, QWidget* Parent)
    : TQtControlHost(*Owned, Parent, qpmLogical), FOwned(std::move(Owned)) {
    Build(*FOwned);
}

GeoAtlasWidget::GeoAtlasWidget(TGeoAtlas& Atlas, QWidget* Parent)
    : TQtControlHost(Atlas, Parent, qpmLogical) {
    Build(Atlas);
}

GeoAtlasWidget::~GeoAtlasWidget() {
    FBindings.clear(); // stop observing while the controls are there
    if (TGeoAtlas* atlas = Atlas()) {
        atlas->OnZoomButClick = std::move(FSaved->OnZoomButClick);
        atlas->OnPointerButClick = std::move(FSaved->OnPointerButClick);
        atlas->OnCBoxMapsChange = std::move(FSaved->OnCBoxMapsChange);
    }
    // The map widget, a child, goes with QWidget; an owned atlas before it,
    // and the map widget then finds its control gone.
}

TGeoAtlas* GeoAtlasWidget::Atlas() const noexcept {
    return static_cast<TGeoAtlas*>(Control());
}

void GeoAtlasWidget::Build(TGeoAtlas& Atlas) {
    FSaved = std::make_unique<TSaved>(
        TSaved{Atlas.OnZoomButClick, Atlas.OnPointerButClick, Atlas.OnCBoxMapsChange});
    TSaved* saved = FSaved.get();
    Atlas.OnZoomButClick = [this, saved](TObject* Sender) {
        if (saved->OnZoomButClick)
            saved->OnZoomButClick(Sender);
        emit zoomButtonClicked();
    };
    Atlas.OnPointerButClick = [this, saved](TObject* Sender) {
        if (saved->OnPointerButClick)
            saved->OnPointerButClick(Sender);
        emit pointerButtonClicked();
    };
    Atlas.OnCBoxMapsChange = [this, saved](TObject* Sender) {
        if (saved->OnCBoxMapsChange)
            saved->OnCBoxMapsChange(Sender);
        emit mapSelectorChanged();
    };
    Present(Atlas, this);
    PlaceMap();
}

void GeoAtlasWidget::Present(TWinControl& Parent, QWidget* ParentWidget) {
    // Buttons of one group index under one parent are exclusive, as the
    // controls are.
    std::map<int32_t, QButtonGroup*> groups;
    for (int32_t i = 0; i < Parent.ControlCount(); ++i) {
        TControl* child = Parent.Controls(i);
        if (auto* map = dynamic_cast<TGeoMap*>(child)) {
            if (FMapWidget == nullptr)
                FMapWidget = new GeoMapWidget(*map, ParentWidget, qpmLogical);
        } else if (auto* panel = dynamic_cast<TPanel*>(child)) {
            auto* frame = new QFrame(ParentWidget);
            FBindings.push_back(std::make_unique<TBinding>(*this, *panel, frame));
            Present(*panel, frame);
        } else if (auto* button = dynamic_cast<TSpeedButton*>(child)) {
            auto* tool = new QToolButton(ParentWidget);
            if (button->GroupIndex() != 0) {
                QButtonGroup*& group = groups[button->GroupIndex()];
                if (group == nullptr)
                    group = new QButtonGroup(ParentWidget);
                group->addButton(tool);
            }
            FBindings.push_back(std::make_unique<TBinding>(*this, *button, tool));
        } else if (auto* combo = dynamic_cast<TComboBox*>(child)) {
            FBindings.push_back(
                std::make_unique<TBinding>(*this, *combo, new QComboBox(ParentWidget)));
        }
    }
}

void GeoAtlasWidget::PlaceMap() {
    const TGeoMap* map = FMapWidget != nullptr ? FMapWidget->Map() : nullptr;
    if (map == nullptr)
        return;
    FMapWidget->setGeometry(map->Left(), map->Top(), map->Width(), map->Height());
    FMapWidget->setVisible(map->Visible());
}

void GeoAtlasWidget::SyncButtons() {
    for (const auto& b : FBindings)
        if (b->Button() != nullptr)
            b->Sync(ccDown);
}

QWidget* GeoAtlasWidget::NativeOf(const TControl* Control) const noexcept {
    for (const auto& b : FBindings)
        if (b->Control() == Control)
            return b->Widget();
    return nullptr;
}

QToolButton* GeoAtlasWidget::pointerButton() const noexcept {
    const TGeoAtlas* atlas = Atlas();
    return atlas != nullptr ? static_cast<QToolButton*>(NativeOf(&atlas->PointerButton()))
                            : nullptr;
}

QToolButton* GeoAtlasWidget::zoomButton() const noexcept {
    const TGeoAtlas* atlas = Atlas();
    return atlas != nullptr ? static_cast<QToolButton*>(NativeOf(&atlas->ZoomButton())) : nullptr;
}

QComboBox* GeoAtlasWidget::mapSelector() const noexcept {
    const TGeoAtlas* atlas = Atlas();
    return atlas != nullptr ? static_cast<QComboBox*>(NativeOf(&atlas->MapSelector())) : nullptr;
}

void GeoAtlasWidget::resizeEvent(QResizeEvent* Event) {
    TQtControlHost::resizeEvent(Event); // the atlas lays its children out
    PlaceMap();
}

} // namespace cartaris
