/*
 * Holds the constant texts that the report puts into its page: style sheet, script and content
 * policy. The script gathers the rows of all blocks under "#images" into one array, keeps the
 * first table and takes that table's row count as its page length. Sorting sets the order,
 * filtering picks from that order, and showing moves one page of rows into the table, so a sort
 * runs the filter again and returns to the first page. Cells with data-v sort as numbers, and
 * empty cells stay last in both directions.
 */
#include "report/html_page.h"

// The colours of light and dark pages; each partition of the flash keeps its
// colour across the maps, the legend and the print.
const std::string_view kHtmlStyle = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1f2328;--muted:#59636e;--line:#d1d9e0;
--panel:#f6f8fa;--ok:#1a7f37;--bad:#cf222e;--free:#dce3ea;--mark:#1f2328;
--p0:#8250df;--p1:#bf8700;--p2:#0969da;--p3:#bc4c00;--p4:#1b7c83;--p5:#9a6700;--p6:#6e7781}
@media (prefers-color-scheme:dark){:root{--bg:#0d1117;--fg:#e6edf3;--muted:#9198a1;
--line:#3d444d;--panel:#151b23;--ok:#3fb950;--bad:#f85149;--free:#2a313c;--mark:#f0f6fc;
--p0:#a371f7;--p1:#d29922;--p2:#4493f8;--p3:#db6d28;--p4:#39c5cf;--p5:#bb8009;--p6:#9198a1}}
*{box-sizing:border-box}html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0 auto;max-width:80rem;padding:1rem;background:var(--bg);color:var(--fg);
font:15px/1.45 system-ui,sans-serif;overflow-wrap:anywhere;
-webkit-print-color-adjust:exact;print-color-adjust:exact}
h1{font-size:1.5rem;margin:0 0 .25rem}h2{font-size:1.2rem;margin:1.5rem 0 .5rem}
h3{font-size:1rem;margin:0}
.OK h1 b{color:var(--ok)}.Error h1 b,.fatal h1 b,.problem b{color:var(--bad)}
dl{display:grid;grid-template-columns:max-content 1fr;gap:.1rem 1rem;margin:.5rem 0}
dt{color:var(--muted)}dd{margin:0}code{font-size:.9em}
.muted,small{color:var(--muted)}small{display:block;font-size:.8em;white-space:nowrap}
.map{border:1px solid var(--line);border-radius:6px;padding:.75rem;margin:.75rem 0;
background:var(--panel)}
.map svg{display:block;width:100%;overflow:visible}
.strip{height:2rem;margin:.5rem 0 .25rem}.fill{height:.9rem}
.legend{list-style:none;padding:0;margin:0 0 .5rem;display:flex;flex-wrap:wrap;gap:.1rem 1rem;
font-size:.9em}
.sw{display:inline-block;width:.8em;height:.8em;margin-right:.3em;border-radius:2px}
.fills{list-style:none;padding:0;margin:0}.fills li{margin:.4rem 0}
.p0{fill:var(--p0);background:var(--p0)}.p1{fill:var(--p1);background:var(--p1)}
.p2{fill:var(--p2);background:var(--p2)}.p3{fill:var(--p3);background:var(--p3)}
.p4{fill:var(--p4);background:var(--p4)}.p5{fill:var(--p5);background:var(--p5)}
.p6{fill:var(--p6);background:var(--p6)}
.area{fill:var(--free);background:var(--free)}.used{fill:var(--ok);background:var(--ok)}
.over{fill:var(--bad);background:var(--bad)}
.minfree,.before{stroke:var(--mark);stroke-width:2}.before{stroke-dasharray:3 2}
.bad .word{color:var(--bad);font-weight:600}.ok .word{color:var(--ok)}
.wide{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;width:100%;min-width:74rem;table-layout:fixed}
.block:not(:last-child){content-visibility:auto;contain-intrinsic-size:auto 24000px}
th,td{border-bottom:1px solid var(--line);padding:.25rem .4rem;text-align:left;
vertical-align:top}
th{background:var(--panel)}td[data-v]{text-align:right;font-variant-numeric:tabular-nums}
col:nth-child(1){width:8rem}col:nth-child(3){width:7rem}
col:nth-child(4),col:nth-child(5),col:nth-child(6){width:7.5rem}col:nth-child(7){width:8.5rem}
col:nth-child(8){width:14rem}.compared col:nth-child(8){width:6.5rem}
.compared col:nth-child(9){width:14rem}
.bar{font-family:ui-monospace,monospace;white-space:nowrap;font-size:.85em}
th button{font:inherit;font-weight:700;color:inherit;background:none;border:0;padding:0;
cursor:pointer;text-align:left}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
input[type=search]{font:inherit;width:100%;max-width:24rem;padding:.3rem;margin:.25rem 0}
.pager button{font:inherit}
@media print{.wide{overflow:visible}table{min-width:0}.block:not(:last-child){content-visibility:visible}
input,.pager{display:none}}
)css";

// Sorting, filtering and paging; the page reads the same without it. A
// browser lays out a table of many thousand rows slowly, and again on each
// sort, so the script keeps the rows in an array and shows a page of them.
const std::string_view kHtmlScript = R"js(
"use strict";
(() => {
  const tables = [...document.querySelectorAll("#images table")];
  if (tables.length === 0) return;
  const body = tables[0].tBodies[0];
  const page = body.rows.length;
  const rows = tables.flatMap((table) => [...table.tBodies[0].rows]);
  tables.slice(1).forEach((table) => table.parentElement.remove());
  const heads = [...tables[0].tHead.rows[0].cells];
  let order = rows;
  let shown = rows;
  let first = 0;
  let texts = null;
  const make = (tag, properties) => Object.assign(document.createElement(tag), properties);
  const status = make("span", { className: "muted" });
  const previous = make("button", { type: "button", textContent: "Previous" });
  const next = make("button", { type: "button", textContent: "Next" });
  const pager = make("p", { className: "pager" });
  pager.setAttribute("aria-live", "polite");
  pager.append(previous, " ", next, " ", status);
  const fill = (list) => {
    const fragment = new DocumentFragment();
    list.forEach((row) => fragment.append(row));
    body.replaceChildren(fragment);
  };
  const show = () => {
    fill(shown.slice(first, first + page));
    const last = Math.min(first + page, shown.length);
    status.textContent = shown.length === 0 ? "no image matches" :
      `images ${first + 1} to ${last} of ${shown.length}` +
      (shown.length < rows.length ? ` (${rows.length} in all)` : "");
    previous.disabled = first === 0;
    next.disabled = last >= shown.length;
    previous.hidden = next.hidden = shown.length <= page;
  };
  previous.addEventListener("click", () => { first = Math.max(first - page, 0); show(); });
  next.addEventListener("click", () => { first += page; show(); });
  const filter = make("input", { type: "search", placeholder: "Filter by any text of a row" });
  filter.setAttribute("aria-label", "Filter the images by any text of their row");
  const apply = () => {
    const query = filter.value.trim().toLowerCase();
    if (query !== "" && texts === null) {
      texts = new Map(rows.map((row) => [row, row.textContent.toLowerCase()]));
    }
    shown = query === "" ? order : order.filter((row) => texts.get(row).includes(query));
    first = 0;
    show();
  };
  filter.addEventListener("input", apply);
  const valueOf = (row, column) => {
    const cell = row.cells[column];
    if (!cell) return "";
    return cell.dataset.v === undefined ? cell.textContent : Number(cell.dataset.v);
  };
  const compare = (a, b) => {
    if (typeof a === "number" && typeof b === "number") return a - b;
    return String(a).localeCompare(String(b));
  };
  const sortBy = (column) => {
    const descending = heads[column].getAttribute("aria-sort") === "ascending";
    heads.forEach((head) => head.removeAttribute("aria-sort"));
    heads[column].setAttribute("aria-sort", descending ? "descending" : "ascending");
    const values = new Map(rows.map((row) => [row, valueOf(row, column)]));
    order = [...rows].sort((a, b) => {
      const [x, y] = [values.get(a), values.get(b)];
      if ((x === "") !== (y === "")) return x === "" ? 1 : -1;
      const sign = compare(x, y);
      return descending ? -sign : sign;
    });
    apply();
  };
  heads.forEach((head, column) => {
    const button = make("button", { type: "button", textContent: head.textContent });
    button.addEventListener("click", () => sortBy(column));
    head.replaceChildren(button);
  });
  // A printed page holds every row the filter leaves.
  addEventListener("beforeprint", () => fill(shown));
  addEventListener("afterprint", show);
  document.querySelector("#images .wide").before(filter, pager);
  show();
})();
)js";

// Each hash covers its constant byte for byte, including the line breaks right after the opening
// and before the closing delimiter, so the page must put the text between its tags with nothing
// added. A mismatch makes the browser ignore the style sheet or the script. The data: source is
// there for the page's empty icon. base-uri and form-action are named because default-src does not
// cover them. The style hash does not admit style attributes, so markup has to be styled through
// classes and SVG attributes.
const std::string_view kHtmlPolicy =
    "default-src 'none'; style-src 'sha256-q0BBWMsCzT1p7MWgz+OcGiakrHR4h6kdJHz6gI9qmr4='; "
    "script-src 'sha256-13BlnsIQHH0GDDU1wzC1CbVMEQnVpTh3ZmoQc/rHD2Y='; "
    "img-src data:; base-uri 'none'; form-action 'none'";
