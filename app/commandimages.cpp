#include "app/commandimages.h"

#include "settings/settings.h"
#include "ui/common/pngpicture.h"
#include "ui/common/programtoolbar.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>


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

