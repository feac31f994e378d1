/*
 * Keeps creator functions in a map by class name and makes views from it; the one shared factory
 * is built on first use, so registrations can run before main().
 */
#include "ui/controls/viewfactory.h"

ViewFactory& ViewFactory::Instance()
{
    static ViewFactory factory;
    return factory;
}

bool ViewFactory::Register(const std::string& className, Creator creator)
{
    if (className.empty() || !creator)
        return false;
    return m_creators.emplace(className, std::move(creator)).second;
}

std::vector<std::string> ViewFactory::ClassNames() const
{
    std::vector<std::string> names;
    names.reserve(m_creators.size());
    for (const auto& entry : m_creators)
        names.push_back(entry.first);
    return names;
}

CView* ViewFactory::Create(const std::string& className, const ViewContext& context, QWidget* parent) const
{
    auto it = m_creators.find(className);
    if (it == m_creators.end())
        return nullptr;
    CView* view = it->second(context, parent);
    // Set after construction, so GetClassName() is still empty inside the view's constructor.
    if (view)
        view->m_className = className;
    return view;
}
