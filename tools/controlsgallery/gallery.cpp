// The shared edit controls and owner-drawn buttons side by side, in a
// language of choice, to look at them:
//
//   controls-gallery [--lang 407] [--grab FILE.png]
//
// With --grab the window is drawn offscreen into FILE.png and the program ends.
#include "lang/languagelibrary.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/editcontrols.h"
#include "ui/controls/ownerbuttons.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/unitedit.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

using namespace qrv::ui;

namespace {

// Language settings without a store: reading reports that no language was saved and writing is
// dropped, so a gallery run neither depends on a saved choice nor changes one through this
// interface.
class NoLanguageSettings : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

// Wraps a finished layout in a titled box. setLayout hands the layout to the box and makes the
// layout's widgets children of it, so the caller frees neither.
QGroupBox* group(const char* title, QLayout* layout)
{
    auto* box = new QGroupBox(QString::fromLatin1(title));
    box->setLayout(layout);
    return box;
}

// Two pictures side by side, for the two-image button.
QImage twoImages()
{
    // Two cells of 16 by 16 pixels: the triangle stays in x 3 to 13 and the square covers x 19 to
    // 28, which is 3 to 12 within the second cell. A shape crossing x = 16 would show up in both
    // pictures.
    QImage image(32, 16, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before anything is painted on
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 128, 0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(3, 2), QPoint(13, 8), QPoint(3, 14)}));
    p.setBrush(QColor(180, 0, 0));
    p.drawRect(19, 3, 10, 10);
    return image;
}

// Builds the window from two columns of group boxes. The widgets are created without a parent and
// get one when their layout is installed in a box or in the window, so deleting the returned
// window frees them all. The window itself has no parent: the caller owns it.
QWidget* buildGallery()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("controls-gallery"));
    auto* columns = new QHBoxLayout(window);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // Spin edit and plain fields.
    {
        auto* form = new QFormLayout;
        auto* spin = new CSpinEdit;
        spin->SetRangeLimited(0, 100);
        spin->SetValue(42);
        spin->SetDefaultText(QStringLiteral("10"));
        form->addRow(QStringLiteral("CSpinEdit 0..100"), spin);
        auto* percent = new CIntegerFieldEdit;
        percent->SetValue(75);
        form->addRow(QStringLiteral("CIntegerFieldEdit"), percent);
        left->addWidget(group("CSpinEdit, CIntegerFieldEdit", form));
    }
    // Lengths and speeds.
    {
        auto* form = new QFormLayout;
        // Decimal places by unit number, the same index that SetStyle and LengthUnitText take:
        // unit 2 gets three places, unit 4 gets two. A further unit needs an entry here and a
        // higher loop limit.
        const int decimals[6] = {0, 1, 3, 0, 2, 0};
        for (int unit = 0; unit < 6; ++unit) {
            auto* edit = new CLengthEdit;
            edit->SetStyle(unit, decimals[unit]);
            edit->SetLength(1234);
            std::string name;
            qrv::LengthUnitText(name, unit);
            form->addRow(QStringLiteral("CLengthEdit 1234 mm, ") + QString::fromStdString(name), edit);
        }
        auto* speed = new CSpeedEdit;
        speed->SetStyle(2, 1, 2);
        // In millimetres per hour, the measure the oven set-up uses for its line speed, 210000 is
        // 210000 / 60 / 1000 = 3.5 m/min, or about 11.5 ft/min for the field below.
        speed->SetSpeed(210000);
        form->addRow(QStringLiteral("CSpeedEdit m/min, 2"), speed);
        auto* feet = new CSpeedEdit;
        feet->SetStyle(4, 1, 1);
        feet->SetSpeed(210000);
        form->addRow(QStringLiteral("CSpeedEdit ft/min, 1"), feet);
        left->addWidget(group("CLengthEdit, CSpeedEdit", form));
    }
    // Temperatures and durations.
    {
        auto* form = new QFormLayout;
        auto* celsius = new CTemperatureEdit;
        celsius->SetStyle(0, 1);
        celsius->SetTemperature(qrv::EncodeTemperature(-12.3));
        form->addRow(QStringLiteral("CTemperatureEdit -12.3 \u00b0C"), celsius);
        auto* fahrenheit = new CTemperatureEdit;
        fahrenheit->SetStyle(1, 1);
        fahrenheit->SetTemperature(qrv::EncodeTemperature(180.0));
        form->addRow(QStringLiteral("CTemperatureEdit 180 \u00b0C in \u00b0F"), fahrenheit);
        auto* difference = new CTemperatureEdit;
        // A difference converts by the factor 9/5 alone, without the offset of 32: 5 K is 9 °F,
        // whereas a temperature of 5 °C would be 41 °F.
        difference->SetDifference(true);
        difference->SetStyle(1, 1);
        difference->SetTemperature(qrv::EncodeTemperature(5.0));
        form->addRow(QStringLiteral("CTemperatureEdit difference 5 K in \u00b0F"), difference);
        for (int style = 0; style < 5; ++style) {
            auto* duration = new CDurationEdit;
            duration->SetStyle(style);
            // In hundredths of a second, as the cure times of a paint type are stored, 12345 is 2
            // min 3.45 s. All five styles get the same value, so the rows differ in format only.
            duration->SetDuration(12345);
            QString hint;
            // Asked for after SetStyle, so that the row's label names the format of this style.
            duration->GetFormatHint(hint);
            form->addRow(QStringLiteral("CDurationEdit 12345, ") + hint, duration);
        }
        auto* negative = new CDurationEdit;
        negative->SetWideFirstField();
        negative->SetStyle(0);
        negative->SetDuration(-6000);
        form->addRow(QStringLiteral("CDurationEdit -6000, signed"), negative);
        auto* disabled = new CTemperatureEdit;
        disabled->SetStyle(0, 1);
        disabled->SetTemperature(qrv::EncodeTemperature(20.0));
        disabled->setEnabled(false);
        form->addRow(QStringLiteral("CTemperatureEdit disabled"), disabled);
        right->addWidget(group("CTemperatureEdit, CDurationEdit", form));
    }
    // Coloured edits.
    {
        auto* form = new QFormLayout;
        auto* coloured = new CColourEdit;
        coloured->setText(QStringLiteral("Powder coat 180"));
        // A dark text colour here and a light one in the next field, so that the contrast
        // background can be judged in both cases.
        coloured->SetTextColour(0x0000C0);
        coloured->SetContrastBackground();
        form->addRow(QStringLiteral("CColourEdit"), coloured);
        auto* light = new CColourEdit;
        light->setText(QStringLiteral("Light text"));
        light->SetTextColour(0x78C8C8);
        light->SetContrastBackground();
        form->addRow(QStringLiteral("CColourEdit (contrast)"), light);
        auto* withDefault = new CEditDefault;
        // Differs from the text set below, so that the default and the current content can be told
        // apart.
        withDefault->SetDefaultText(QStringLiteral("Operator"));
        withDefault->setText(QStringLiteral("J. Miller"));
        form->addRow(QStringLiteral("CEditDefault (Ctrl+D)"), withDefault);
        auto* notes = new CTabEditDefault;
        notes->setPlainText(QStringLiteral("Line\twith a tab\nsecond line"));
        // Room for three lines of the current font plus 12 pixels: with a line height of 16 that
        // is 3 * 16 + 12 = 60.
        notes->setFixedHeight(notes->fontMetrics().height() * 3 + 12);
        form->addRow(QStringLiteral("CTabEditDefault"), notes);
        right->addWidget(group("CColourEdit, CEditDefault, CTabEditDefault", form));
    }
    // Owner-drawn buttons.
    {
        auto* form = new QFormLayout;
        auto* colour = new CColouredBitmapButton;
        colour->SetFaceColour(qrv::rgb(200, 40, 10));
        auto* moreLess = new QHBoxLayout;
        auto* more = new CMoreLessButton;
        auto* less = new CMoreLessButton;
        // Only this button is switched; the other keeps its initial state, to compare the two.
        less->SetCollapsed(false);
        moreLess->addWidget(more);
        moreLess->addWidget(less);
        moreLess->addStretch();
        auto* arrows = new QHBoxLayout;
        auto* down = new CUpDownArrowButton;
        auto* up = new CUpDownArrowButton;
        up->SetDirection(1);
        auto* drop = new CDropArrowButton;
        auto* images = new CImageListButton;
        images->SetBitmap(twoImages());
        auto* state = new CStateImageButton;
        state->SetState(1);
        auto* stateOff = new CStateImageButton;
        stateOff->setEnabled(false);
        // The casts are needed because a braced list of different pointer types gives the loop no
        // common element type.
        for (QWidget* w : {static_cast<QWidget*>(colour), static_cast<QWidget*>(down), static_cast<QWidget*>(up),
                           static_cast<QWidget*>(drop), static_cast<QWidget*>(images), static_cast<QWidget*>(state),
                           static_cast<QWidget*>(stateOff)})
            arrows->addWidget(w);
        arrows->addStretch();
        form->addRow(QStringLiteral("CMoreLessButton"), moreLess);
        form->addRow(QStringLiteral("Colour, arrows, images, states"), arrows);
        auto* legend = new CLegendButton;
        // The count comes before the entries, which use the indexes 0 to 3. They mix two
        // temperatures, a humidity and the sensor fault reading, to show each kind of value in one
        // legend.
        legend->SetEntryCount(4);
        legend->SetEntryValue(0, qrv::EncodeTemperature(25.0));
        legend->SetEntryValue(1, qrv::EncodeTemperature(70.0));
        legend->SetEntryValue(2, qrv::EncodeHumidity(55.0));
        legend->SetEntryValue(3, qrv::kReadingSensorFault);
        legend->SetEntryText(2, QStringLiteral("RH"));
        legend->setMinimumSize(260, 150);
        form->addRow(QStringLiteral("CLegendButton"), legend);
        right->addWidget(group("Owner-drawn buttons", form));
    }
    // The stretch takes up the spare height, so the shorter column keeps its boxes at the top
    // instead of spreading them.
    left->addStretch();
    right->addStretch();
    return window;
}

}  // namespace

// Sets up the language first, because the controls may ask for strings while they are built, then
// either grabs the window and ends or runs the event loop. The exit code with --grab is 1 when the
// picture could not be saved.
int main(int argc, char** argv)
{
    // Qt removes the options it handles itself, such as -platform, from argc and argv, so the loop
    // below sees only the rest.
    QApplication app(argc, argv);
    unsigned language = 0x409;
    QString grabFile;
    for (int i = 1; i < argc; ++i) {
        // The id is read as hexadecimal with or without 0x: "407" gives 0x407, German. An option
        // at the end without its value is ignored, as are unknown arguments.
        if (!std::strcmp(argv[i], "--lang") && i + 1 < argc)
            language = unsigned(std::strtoul(argv[++i], nullptr, 16));
        else if (!std::strcmp(argv[i], "--grab") && i + 1 < argc)
            grabFile = QString::fromLocal8Bit(argv[++i]);
    }
    NoLanguageSettings settings;
    qrv::CLanguageManager languages(&settings);
    const qrv::LanguageLoadResult loaded = languages.LoadLanguageLibrary(uint16_t(language));
    // A failed load is only reported; the gallery still opens.
    if (!loaded.anyLoaded)
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
    // The manager is a local object of main, so this pointer has to be cleared before main
    // returns.
    qrv::SetCurrentLanguageManager(&languages);
    qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });

    QWidget* window = buildGallery();
    if (!grabFile.isEmpty()) {
        // Must be set before show(): the window then goes through showing and layout without
        // appearing on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        window->adjustSize();
        // Handles the pending layout and resize events, so that the grab sees the final geometry.
        QApplication::processEvents();
        const bool ok = window->grab().save(grabFile, "PNG");
        // The window goes before the language manager is withdrawn, so no control outlives the
        // strings it may ask for.
        delete window;
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader(nullptr);
        return ok ? 0 : 1;
    }
    window->show();
    const int result = app.exec();
    delete window;
    qrv::SetCurrentLanguageManager(nullptr);
    return result;
}
