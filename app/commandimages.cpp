#include "app/commandimages.h"

#include "settings/settings.h"
#include "ui/common/pngpicture.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/drawfunctions.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>


namespace {

// Command id, picture resource id, in the order they are associated.
constexpr int kCommandImages[][2] = {
    // Mode commands.
    {32828, 294}, {32829, 296}, {32830, 300}, {32831, 298}, {33069, 302}, {33070, 304}, {32832, 330}, {32833, 343},
    // File > Open commands.
    {32783, 296}, {33018, 300}, {32784, 298}, {33073, 302}, {33074, 304}, {32785, 330}, {33017, 343},
    // File, edit, view and help.
    {57609, 311}, {57607, 312}, {57601, 340}, {32772, 314}, {32773, 313}, {32771, 315}, {59393, 317}, {57634, 316},
    {57664, 318}, {57603, 319}, {33015, 324}, {33057, 293}, {32958, 322}, {32957, 308}, {32891, 325}, {57606, 349},
    {32886, 327}, {57612, 328}, {33020, 329},
    // Print preview.
    {36867, 312}, {32992, 349}, {32883, 327}, {33010, 316},
    // Report kinds.
    {32984, 333}, {32981, 334}, {33002, 335}, {32982, 336}, {32983, 337},
    // Graph commands.
    {32895, 347}, {32800, 347}, {32861, 343}, {32863, 346}, {33004, 345}, {32862, 342}, {33080, 348}, {32803, 345},
    {32802, 346},
    // Library trees: new, new profile, new folder, clone, delete.
    {32806, 360}, {32953, 361}, {32809, 362}, {32811, 363}, {32807, 364},
    // Overlay files of a template: new, delete, delete all, up, down.
    {32813, 365}, {32812, 364}, {32817, 366}, {32815, 367}, {32816, 368},
    // Result columns of a template: new, delete, to the start, up, down, to the end.
    {32818, 369}, {32819, 370}, {32822, 371}, {32820, 367}, {32821, 368}, {32823, 372},
};

qrv::Colour ColourOf(const QColor& c) { return qrv::rgb(c.red(), c.green(), c.blue()); }

}  // namespace

void CCommandImages::LoadMenuSettings(int backdropBitmap)
{
    m_Settings.images = qrv::ReadSettingInt("Menu", "Images", 1) != 0;
    m_Settings.backdrop = qrv::ReadSettingInt("Menu", "BackDrop", 1) != 0 ? backdropBitmap : 0;
    m_Settings.keyboard = qrv::ReadSettingInt("Menu", "Keyboard", 1) != 0;
    m_Settings.disabledInColour = qrv::ReadSettingInt("Menu", "Disabled", 1) != 0;
    m_Settings.intensity = qrv::ReadSettingInt("Menu", "Image", 15);
}

void CCommandImages::BuildCommandImageTable()
{
    LoadMenuSettings(189);
    for (const auto& entry : kCommandImages)
        m_Table[entry[0]] = entry[1];
}

int CCommandImages::ImageOf(int command) const
{
    const auto it = m_Table.find(command);
    return it == m_Table.end() ? 0 : it->second;
}

QImage CCommandImages::Picture(int command, qrv::Colour background) const
{
    const int id = ImageOf(command);
    if (!id)
        return {};
    CPngPicture* picture = GetCachedPng(id);
    if (!picture)
        return {};
    picture->SetBackColour(background);
    return picture->ToImage();
}

QIcon CCommandImages::Icon(int command) const
{
    const QColor face = QGuiApplication::palette().color(QPalette::Button);
    const QImage normal = Picture(command, ColourOf(face));
    if (normal.isNull())
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(MakeGreyedImage(normal, 1)), QIcon::Disabled);
    return icon;
}

// --- The look of the menus -----------------------------------------------------------------

namespace {

// Draws the menus as the menu options say: the backdrop behind the items,
// shortcut keys shown or not, pictures of disabled commands in colour or
// greyed.
class CMenuLookStyle : public QProxyStyle {
public:
    explicit CMenuLookStyle(const CCommandImages& images) : m_images(images) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_PanelMenu || !option)
            return;
        const QImage backdrop = m_images.Backdrop(option->palette.color(QPalette::Base));
        if (backdrop.isNull())
            return;
        // In the lower right corner, as much as the menu has room for.
        const QRect r = option->rect;
        painter->drawImage(QPoint(r.right() + 1 - backdrop.width(), r.bottom() + 1 - backdrop.height()), backdrop);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem shown(*item);
        const CCommandImages::MenuSettings& settings = m_images.Settings();
        if (!settings.keyboard && shown.text.contains(QLatin1Char('\t')))
            shown.text = shown.text.section(QLatin1Char('\t'), 0, 0);
        if (!(shown.state & State_Enabled) && !shown.icon.isNull()) {
            // A disabled command's picture: in colour, or embossed.
            const int size = pixelMetric(PM_SmallIconSize, option, widget);
            QPixmap picture = shown.icon.pixmap(QSize(size, size), QIcon::Normal);
            if (!settings.disabledInColour) {
                QImage embossed(17, 17, QImage::Format_ARGB32_Premultiplied);
                embossed.fill(Qt::transparent);
                QPainter p(&embossed);
                DrawDisabledPicture(p, picture.toImage(), 0, 0, true);
                p.end();
                picture = QPixmap::fromImage(embossed.copy(0, 0, 16, 16)).scaled(size, size);
            }
            QIcon icon;
            icon.addPixmap(picture, QIcon::Normal);
            icon.addPixmap(picture, QIcon::Disabled);
            shown.icon = icon;
        }
        if (m_images.Settings().backdrop && !(shown.state & State_Selected)) {
            // The items let the backdrop of the panel show through.
            shown.palette.setBrush(QPalette::Window, Qt::transparent);
            shown.palette.setBrush(QPalette::Base, Qt::transparent);
            shown.palette.setBrush(QPalette::Button, Qt::transparent);
        }
        QProxyStyle::drawControl(element, &shown, painter, widget);
    }

private:
    const CCommandImages& m_images;
};

// Gives every menu the style of the menu options when it is first shown.
class CMenuLook : public QObject {
public:
    explicit CMenuLook(const CCommandImages& images) : m_style(new CMenuLookStyle(images))
    {
        m_style->setParent(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->style() != m_style)
                menu->setStyle(m_style);
        return false;
    }

private:
    QPointer<CMenuLookStyle> m_style;
};

}  // namespace

QRgb CCommandImages::BackdropInk(const QColor& menuColour, int intensity)
{
    // On a menu too light (or too dark) to change that way, the other way:
    // the backdrop stays visible.
    const auto shifted = [&](int amount) {
        return qRgb(std::clamp(menuColour.red() + amount, 0, 255), std::clamp(menuColour.green() + amount, 0, 255),
                    std::clamp(menuColour.blue() + amount, 0, 255));
    };
    const QRgb ink = shifted(intensity);
    return (ink & 0xFFFFFF) == (menuColour.rgb() & 0xFFFFFF) ? shifted(-intensity) : ink;
}

QImage CCommandImages::Backdrop(const QColor& menuColour) const
{
    if (!m_Settings.backdrop || !m_BackdropSource)
        return {};
    const std::vector<unsigned char> bytes = m_BackdropSource();
    const QImage picture = QImage::fromData(bytes.data(), int(bytes.size()));
    if (picture.isNull())
        return {};
    const QRgb ink = BackdropInk(menuColour, m_Settings.intensity);
    QImage out(picture.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                out.setPixel(x, y, ink);
    return out;
}

void CCommandImages::InstallMenuLook()
{
    if (m_pMenuLook || !qApp)
        return;
    m_pMenuLook = new CMenuLook(*this);
    qApp->installEventFilter(m_pMenuLook);
}

CCommandImages::~CCommandImages()
{
    if (m_pMenuLook && qApp)
        qApp->removeEventFilter(m_pMenuLook);
    delete m_pMenuLook;
}
