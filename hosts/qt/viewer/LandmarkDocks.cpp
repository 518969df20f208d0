#include "LandmarkDocks.h"

#include "Nrv_geomap.h"
#include "Qt_geomapwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace cartaris::viewer {

namespace {

QString LandmarkText(const TLandMark& L) {
    QString name = QString::fromStdString(L.Caption.Text.str());
    if (name.isEmpty())
        name = QString::fromStdString(L.Identifier.str());
    return QStringLiteral("%1  (%2, %3)")
        .arg(name.isEmpty() ? QObject::tr("unnamed") : name)
        .arg(L.Latitude, 0, 'f', 4)
        .arg(L.Longitude, 0, 'f', 4);
}

} // namespace

LandmarkDocks::LandmarkDocks(QMainWindow& W) : QObject(&W), FWindow(W) {
    FClassDock = new QDockWidget(tr("Landmark classes"), &W);
    FClassDock->setObjectName("landmarkClasses");
    FClasses = new QTreeWidget(FClassDock);
    FClasses->setHeaderLabels({tr("Class"), tr("Landmarks")});
    FClasses->setRootIsDecorated(false);
    FClassDock->setWidget(FClasses);
    W.addDockWidget(Qt::RightDockWidgetArea, FClassDock);
    connect(FClasses, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
        if (!FFilling && Column == 0)
            setClassVisible(static_cast<uint8_t>(Item->data(0, Qt::UserRole).toInt()),
                            Item->checkState(0) == Qt::Checked);
    });

    FListDock = new QDockWidget(tr("Landmarks"), &W);
    FListDock->setObjectName("landmarks");
    auto* panel = new QWidget(FListDock);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* tools = new QToolBar(panel);
    auto* group = new QActionGroup(panel);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    FAddTool = tools->addAction(tr("Add at click"));
    FRemoveTool = tools->addAction(tr("Remove at click or in rectangle"));
    for (QAction* a : {FAddTool, FRemoveTool}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    connect(group, &QActionGroup::triggered, this, [this] {
        setClickTool(FAddTool->isChecked()      ? TClickTool::Add
                     : FRemoveTool->isChecked() ? TClickTool::Remove
                                                : TClickTool::None);
    });
    connect(tools->addAction(tr("Symbols...")), &QAction::triggered, this,
            &LandmarkDocks::AskLoadSymbols);
    layout->addWidget(tools);
    auto* form = new QFormLayout;
    FCaption = new QLineEdit(panel);
    FSymbolBox = new QComboBox(panel);
    form->addRow(tr("Caption:"), FCaption);
    form->addRow(tr("Symbol:"), FSymbolBox);
    layout->addLayout(form);
    FList = new QListWidget(panel);
    layout->addWidget(FList);
    FListDock->setWidget(panel);
    W.addDockWidget(Qt::RightDockWidgetArea, FListDock);
    connect(FList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { showLandmark(FList->row(Item) + 1); });
    FillSymbolChooser();
    // Hidden until asked for (Data menu): the map keeps the window's width.
    FClassDock->hide();
    FListDock->hide();
}

LandmarkDocks::~LandmarkDocks() = default;

void LandmarkDocks::setMap(TGeoMap* Map) {
    FMap = Map;
    refresh();
}

void LandmarkDocks::refresh() {
    FFilling = true;
    FClasses->clear();
    FList->clear();
    if (FMap != nullptr) {
        std::array<int32_t, 256> counts{};
        const int32_t n = FMap->NumLandMarks();
        for (int32_t i = 1; i <= n; ++i) {
            const TLandMark l = FMap->GetLandMarkData(i);
            ++counts[l.ClassFlag];
            FList->addItem(LandmarkText(l));
        }
        for (int c = 0; c < 256; ++c) {
            if (counts[c] == 0)
                continue;
            auto* item =
                new QTreeWidgetItem(FClasses, {QString::number(c), QString::number(counts[c])});
            item->setData(0, Qt::UserRole, c);
            item->setCheckState(
                0, FMap->GetClassVisibility(static_cast<uint8_t>(c)) ? Qt::Checked : Qt::Unchecked);
        }
        if (FMap->HighLightLandMark() > 0)
            FList->setCurrentRow(FMap->HighLightLandMark() - 1);
    }
    FFilling = false;
}

void LandmarkDocks::watch(GeoMapWidget& W) {
    W.installEventFilter(this);
    connect(&W, &GeoMapWidget::selectRect, this,
            [this](int Kind, double X1, double Y1, double X2, double Y2) {
                // Kind 1 gives the corners as longitude, latitude.
                if (Kind == 1 && FTool == TClickTool::Remove)
                    removeInside(std::min(Y1, Y2), std::min(X1, X2), std::max(Y1, Y2),
                                 std::max(X1, X2));
            });
}

bool LandmarkDocks::eventFilter(QObject* Watched, QEvent* Event) {
    if (FTool != TClickTool::None && FMap != nullptr) {
        if (Event->type() == QEvent::MouseButtonPress)
            FPressedAt = static_cast<QMouseEvent*>(Event)->position().toPoint();
        // A click, not a drag: the control has noted its press by now.
        if (Event->type() == QEvent::MouseButtonRelease &&
            (static_cast<QMouseEvent*>(Event)->position().toPoint() - FPressedAt)
                    .manhattanLength() <= 2)
            ApplyTool(FMap->LastClickPosX(), FMap->LastClickPosY());
    }
    return QObject::eventFilter(Watched, Event);
}

void LandmarkDocks::ApplyTool(int32_t X, int32_t Y) {
    bool okLat = false;
    bool okLong = false;
    const double lat = FMap->CalcLatitude(X, Y, okLat);
    const double lon = FMap->CalcLongitude(X, Y, okLong);
    if (!okLat || !okLong)
        return;
    if (FTool == TClickTool::Add)
        addLandmark(lat, lon, FCaption->text(), FSymbolBox->currentIndex());
    else
        removeNearest(lat, lon);
}

void LandmarkDocks::setClickTool(TClickTool Tool) {
    FTool = Tool;
    FAddTool->setChecked(Tool == TClickTool::Add);
    FRemoveTool->setChecked(Tool == TClickTool::Remove);
}

bool LandmarkDocks::loadSymbols(const QString& FileName, const QString& Id, QString& Error) {
    TSymbolRepository read(nullptr);
    if (!read.LoadFromFile(FileName.toStdString(), Id.toStdString()) || read.NumEntries() == 0) {
        Error = tr("'%1' holds no symbols%2.")
                    .arg(FileName, Id.isEmpty() ? QString() : " '" + Id + "'");
        return false;
    }
    FSymbols.Assign(read);
    FillSymbolChooser();
    return true;
}

void LandmarkDocks::FillSymbolChooser() {
    FSymbolBox->clear();
    FSymbolBox->addItem(tr("Default"));
    for (int32_t i = 1; i <= FSymbols.NumEntries(); ++i)
        FSymbolBox->addItem(QString::fromStdString(FSymbols.GetValues(i).Name.str()));
}

void LandmarkDocks::AskLoadSymbols() {
    const QString f = QFileDialog::getOpenFileName(&FWindow, tr("Open symbols"), {},
                                                   tr("Symbols (*.xml);;All files (*)"));
    QString error;
    if (!f.isEmpty() && !loadSymbols(f, {}, error))
        QMessageBox::warning(&FWindow, FWindow.windowTitle(), error);
}

void LandmarkDocks::setClassVisible(uint8_t Class, bool Visible) {
    if (FMap != nullptr)
        FMap->SetClassVisibility(Class, Visible);
    // Only the switch changes: the table may be in the middle of reporting it.
    FFilling = true;
    for (int i = 0; i < FClasses->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FClasses->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == Class)
            item->setCheckState(0, Visible ? Qt::Checked : Qt::Unchecked);
    }
    FFilling = false;
}

void LandmarkDocks::showLandmark(int32_t Index) {
    if (FMap == nullptr || Index < 1 || Index > FMap->NumLandMarks())
        return;
    const TLandMark l = FMap->GetLandMarkData(Index);
    FMap->SetHighLM(Index);
    FMap->BringLocationToCenter(l.Latitude, l.Longitude);
    FMap->DoZoomPanEvent(); // the window records the view
    FFilling = true;
    FList->setCurrentRow(Index - 1);
    FFilling = false;
}

bool LandmarkDocks::addLandmark(double Lat, double Long, const QString& Caption, int32_t Symbol) {
    if (FMap == nullptr)
        return false;
    // The control adds from its default landmark: lend it this one.
    const TLandMark before = FMap->LandMarkDefault();
    TLandMark l = before;
    if (Symbol >= 1 && Symbol <= FSymbols.NumEntries()) {
        const TSymbol s = FSymbols.GetValues(Symbol);
        l.SymbolProps = s.Properties;
        l.ClassFlag = static_cast<uint8_t>(std::clamp(s.Category, 0, 255));
    }
    l.Caption.Text = Caption.toStdString();
    const int32_t n = FMap->NumLandMarks();
    {
        struct TRestore {
            TGeoMap& Map;
            const TLandMark& Default;
            ~TRestore() { Map.SetLandMarkDefault(Default); }
        } restore{*FMap, before};
        FMap->SetLandMarkDefault(l);
        FMap->AddLandMark(Lat, Long, 0);
    }
    refresh();
    return FMap->NumLandMarks() > n;
}

int32_t LandmarkDocks::removeNearest(double Lat, double Long) {
    if (FMap == nullptr)
        return 0;
    const int32_t removed = FMap->RemoveLandMark(Lat, Long, -1);
    refresh();
    return removed;
}

int32_t LandmarkDocks::removeInside(double LatLow, double LongLow, double LatHigh,
                                    double LongHigh) {
    if (FMap == nullptr)
        return 0;
    const int32_t removed =
        FMap->RemoveLandMark(TRectDouble{LongLow, LatHigh, LongHigh, LatLow}, -1);
    refresh();
    return removed;
}

} // namespace cartaris::viewer
