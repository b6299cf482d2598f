/*
 * Both browse functions fill one qc::BrowseRequest and hand it to qc::ShowBrowseDialog, differing
 * only in foldersOnly; the path the dialog returns, empty on cancel, is passed back unchanged.
 */
#include "BrowseDirectorysOnly.h"

#include <Dialogs.h>

namespace {

QString Browse(QWidget* owner, const QString& prompt, const QString& initialPath, bool foldersOnly)
{
    qc::BrowseRequest request;
    request.owner = owner;
    request.prompt = prompt;
    request.initialPath = initialPath;
    request.foldersOnly = foldersOnly;
    return qc::ShowBrowseDialog(request);
}

} // namespace

QString BrowseForFile(QWidget* owner, const QString& prompt, const QString& initialPath)
{
    return Browse(owner, prompt, initialPath, false);
}

QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialPath)
{
    return Browse(owner, prompt, initialPath, true);
}
