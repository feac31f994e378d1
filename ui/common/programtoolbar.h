// The tool bar that views and dialogs put above their content: its buttons
// show the program's command pictures (the same as in the menus) once it is
// first shown, its disabled buttons greyed copies of them, and each button's
// tool tip is the tip part of its command's string.
#pragma once

#include <QImage>
#include <QToolBar>

#include <functional>
#include <string>

class CQR_ToolBar : public QToolBar {
    Q_OBJECT
public:
    // Where the pictures come from: the picture of a command blended over a
    // background colour (null image: none). The application installs it.
    using PictureSource = std::function<QImage(int command, const QColor& background)>;
    static void SetPictureSource(PictureSource source);

    explicit CQR_ToolBar(QWidget* parent = nullptr);

    // A button of a command (its id in the action's data); its own picture is
    // kept where the program has none.
    QAction* AddCommand(int command, const QIcon& ownPicture = {});
    // Rebuilds the tool tips from the command strings.
    virtual void RebuildToolTips();
    // Takes a strip of button pictures (one cell per button, in order) as the
    // bar's own; the program's pictures then do not replace them.
    void LoadImageBitmap(const QImage& strip);
    bool ImagesReady() const { return m_bImagesReady; }

protected:
    void showEvent(QShowEvent* event) override;
    // The tips follow the language.
    void changeEvent(QEvent* event) override;

private:
    void BuildImages();
    // The picture of one button: the program's, else its own, with a greyed copy.
    void BuildImage(QAction* action, const QColor& face);
    bool m_bImagesReady = false;
};

// A greyed copy of a strip of `cells` pictures: an etched frame around each
// cell, then every pixel its grey value floor(sqrt((r^2 + g^2 + b^2) / 3)).
QImage MakeGreyedImage(const QImage& source, int cells);
