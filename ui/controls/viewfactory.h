// Views made by class name ("CViewGraphContainer", "CProfileBrowserView",
// ...): the mode table, the floating frames and print preview name the class
// and the factory makes it with the view context. Any name may be
// registered; each folder that defines views registers them at start
// (RegisterView<CMyView>("CMyView")).
#pragma once

#include "ui/controls/view.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class ViewFactory {
public:
    using Creator = std::function<CView*(const ViewContext&, QWidget* parent)>;

    // The program's factory.
    static ViewFactory& Instance();

    // False (and the first registration kept) when the name is taken or empty.
    bool Register(const std::string& className, Creator creator);
    template <class T>
    bool Register(const std::string& className)
    {
        return Register(className, [](const ViewContext& c, QWidget* parent) -> CView* { return new T(c, parent); });
    }
    bool IsRegistered(const std::string& className) const { return m_creators.count(className) != 0; }
    std::vector<std::string> ClassNames() const;

    // A new view of the class, a child of `parent` (the caller owns it when
    // the parent is null); null for a name nobody registered.
    CView* Create(const std::string& className, const ViewContext& context, QWidget* parent = nullptr) const;

private:
    std::map<std::string, Creator> m_creators;
};

template <class T>
bool RegisterView(const std::string& className)
{
    return ViewFactory::Instance().Register<T>(className);
}
