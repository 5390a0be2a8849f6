#pragma once

// Draws release notes: blocks stacked 6 points apart, headings in the headline style (level
// 3 and deeper smaller and semibold), items with their number or bullet right-aligned in a
// marker column. The text can be selected; links go to `openLink` (http, https and mailto
// only).

#include <QWidget>

#include <functional>
#include <string>

#include "shell/about/release_notes.h"
#include "shell/windows/view_style.h"

namespace tovalune {

class ReleaseNotesView final : public QWidget {
    Q_OBJECT

public:
    using LinkOpener = std::function<void(const std::string& url)>;

    ReleaseNotesView(const ReleaseNotes& notes, Qt::Alignment alignment, LinkOpener openLink,
                     TextStyle textStyle = TextStyle::body, QWidget* parent = nullptr);

    // Body text in the secondary colour (the welcome pages).
    void useSecondaryText();

private:
    QWidget* blockRow(const ReleaseNotes::Block& block);

    Qt::Alignment alignment_;
    LinkOpener openLink_;
    TextStyle textStyle_;
};

// The block's text as Qt rich text: every character escaped, styling as tags.
QString styledTextHtml(const StyledText& text);

} // namespace tovalune
