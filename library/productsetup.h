// The paint-types mode: the browser of the paint-type library, and the
// editor beside the charts: a sheet of three pages (General, Cure
// Parameters and, above the Basic user level, Constraints) over the open
// paint type. Every change is written at once and told to the charts by an
// update hint; picks and drags in the charts come back as hints 252 and 253.
#pragma once

#include "library/dirtree.h"
#include "library/sheetview.h"
#include "platform/base/types.h"

#include <functional>

class CProductDocument;
class QWidget;

// The Select Color dialog for a colour word: opened with the word's colour
// and "Automatic" set when it carries no flag; true on OK with the new
// colour and whether "Automatic" was chosen. Tests install their own answer.
using ColourPicker = std::function<bool(QWidget* parent, int titleId, qrv::Colour automaticColour, qrv::Colour& colour,
                                        bool& automatic)>;
void SetColourPicker(ColourPicker picker);
bool PickLibraryColour(QWidget* parent, int titleId, qrv::Colour automaticColour, qrv::Colour& colour, bool& automatic);

class CModelessProductPropSheet : public CModelessPropertySheet {
    Q_OBJECT

public:
    CModelessProductPropSheet(CSrcDoc* document, std::function<void(const UpdateHint&)> notify, QWidget* parent = nullptr);
    bool HasConstraintsPage() const { return m_bConstraints; }
    HintEffect OnDocumentUpdate(const UpdateHint& hint) override;

private:
    bool m_bConstraints = false;
};

class CViewProductSetup : public CSheetView {
    Q_OBJECT

public:
    explicit CViewProductSetup(const ViewContext& context, QWidget* parent = nullptr);

protected:
    CSubDocument* SheetDocument() const override;
};

class CViewProductsDirectory : public CViewDirectoryTree {
    Q_OBJECT

public:
    explicit CViewProductsDirectory(const ViewContext& context, QWidget* parent = nullptr);

protected:
    void GetLibraryFolder(QString& folder, QString& extension) const override;
};
