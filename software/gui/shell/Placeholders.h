// Stand-in child windows for the views that are not built yet: each carries its form name as its
// objectName, its caption and its launch size, and, where the main window reaches into it, its
// module-number edit. Registered under the forms' exact names; a real view registers itself later
// under the same name and replaces its stand-in.
#pragma once
#include <QString>
#include <vector>

struct PlaceholderView
{
    const char* name;          // form name and objectName
    const char* caption;
    int heightTwips;           // size at load
    int widthTwips;
    const char* moduleNumEdit; // objectName of the view's module-number edit, or null
    bool hideOnClose;          // the DSP views only hide on their Close
};

const std::vector<PlaceholderView>& PlaceholderViews();

// Registers a factory for every stand-in view.
void RegisterPlaceholderForms();
