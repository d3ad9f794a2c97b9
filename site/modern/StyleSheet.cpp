/*
 * Returns the whole style sheet as one constant text, the same for every site. Colours are custom
 * properties on :root, and the dark and print blocks give these new values, so the rules that use
 * them need no variant per scheme. The print block has to stay after the dark one: both selectors
 * weigh the same, so the later one wins and a reader with a dark screen still prints black on
 * white. The wide-screen block likewise follows the basic rules it overrides. Class names here
 * must match those the page code writes, such as qen-kop, qen-pad and qen-voet.
 */
#include "site/modern/StyleSheet.h"

// Colours are chosen for a contrast of at least 4.5:1 in both schemes; the targets of links
// and the search box are at least 44 px high for a finger.
QString StyleSheetText()
{
    // The raw string needs its css delimiter: the print rule that shows link addresses contains a
    // closing parenthesis followed by a quote, which would end a plain raw string. Raw text also
    // hands the backslash in "\203A" to the browser unchanged. The search button has fixed colours
    // instead of --link, because the dark scheme's --link is a light blue on which its white text
    // would be hard to read.
    return QStringLiteral(R"css(:root {
  color-scheme: light dark;
  --tekst: #1b1b1b;
  --achtergrond: #ffffff;
  --zacht: #555555;
  --link: #0645ad;
  --lijn: #d0d0d0;
  --vlak: #f3f4f6;
}
@media (prefers-color-scheme: dark) {
  :root {
    --tekst: #e8e8e8;
    --achtergrond: #121212;
    --zacht: #b0b0b0;
    --link: #8ab4f8;
    --lijn: #3a3a3a;
    --vlak: #1e1e1e;
  }
}
*, *::before, *::after { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0 auto;
  max-width: 48rem;
  padding: 0 1rem 2rem;
  font: 1.0625rem/1.6 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  color: var(--tekst);
  background: var(--achtergrond);
  overflow-wrap: break-word;
}
a { color: var(--link); }
a:focus-visible, input:focus-visible, button:focus-visible { outline: 3px solid var(--link); outline-offset: 2px; }
h1 { font-size: 1.75rem; line-height: 1.25; margin: 1rem 0; }
h2 { font-size: 1.25rem; margin: 1.5rem 0 0.5rem; }
img { max-width: 100%; height: auto; }
pre { overflow-x: auto; padding: 0.75rem; background: var(--vlak); border-radius: 4px; }
table { border-collapse: collapse; display: block; overflow-x: auto; }
td, th { border: 1px solid var(--lijn); padding: 0.25rem 0.5rem; vertical-align: top; }
.qen-kop { padding-top: 0.5rem; border-bottom: 1px solid var(--lijn); }
.qen-pad ol { list-style: none; margin: 0; padding: 0; display: flex; flex-wrap: wrap; }
.qen-pad li { display: flex; align-items: center; min-height: 44px; }
.qen-pad li + li::before { content: "\203A"; padding: 0 0.5rem; color: var(--zacht); }
.qen-pad a { display: inline-flex; align-items: center; min-height: 44px; }
.qen-zoeken { display: flex; flex-wrap: wrap; gap: 0.5rem; align-items: center; margin: 0.5rem 0 0.75rem; }
.qen-zoeken label { flex-basis: 100%; font-weight: 600; }
.qen-zoeken input {
  flex: 1 1 12rem; min-width: 0; min-height: 44px; padding: 0.5rem; font: inherit;
  color: var(--tekst); background: var(--achtergrond); border: 1px solid var(--zacht); border-radius: 4px;
}
.qen-zoeken button {
  min-height: 44px; padding: 0.5rem 1rem; font: inherit; color: #ffffff; background: #0645ad;
  border: 0; border-radius: 4px; cursor: pointer;
}
.qen-lijst, #qen-resultaten ol { list-style: none; margin: 0; padding: 0; }
.qen-lijst li, #qen-resultaten li {
  display: flex; flex-wrap: wrap; align-items: center; column-gap: 0.5rem; min-height: 44px;
  border-bottom: 1px solid var(--lijn); padding: 0.25rem 0;
}
.qen-lijst li:last-child, #qen-resultaten li:last-child { border-bottom: 0; }
.qen-lijst a, #qen-resultaten li a { display: inline-flex; align-items: center; min-height: 44px; }
.qen-lijst time, .qen-telling, .qen-datum, .qen-applicatie { color: var(--zacht); white-space: nowrap; }
.qen-navigatie a { display: inline-flex; align-items: center; min-height: 44px; margin-right: 1rem; }
.qen-onvolledig { padding: 0.5rem; border-left: 4px solid #b3261e; background: var(--vlak); }
.qen-voet { margin-top: 2rem; padding-top: 0.5rem; border-top: 1px solid var(--lijn); color: var(--zacht); font-size: 0.9375rem; }
.qen-maker a { display: inline-block; padding: 0.5rem 0; }
@media (min-width: 64rem) {
  body { max-width: 60rem; padding: 0 2rem 2rem; }
  h1 { font-size: 2rem; }
}
@media print {
  :root { --tekst: #000000; --achtergrond: #ffffff; --zacht: #333333; --link: #000000; --lijn: #999999; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  .qen-zoeken, .qen-pad { display: none; }
  a { text-decoration: none; }
  .qen-tekst a[href^="http"]::after { content: " (" attr(href) ")"; }
  pre, table, li { break-inside: avoid; }
  h1, h2 { break-after: avoid; }
}
)css");
}
