/*
 * Builds the batch's index.html as one standalone page. The page holds a header with status
 * counts, an SVG map with one dot per object that has a position, and a table with one row per
 * object. columns() is the single list of table columns: batchIndexPage writes both the header
 * cells and every row's cells from it, so a column's key, heading, numeric flag and cell writer
 * stay in one entry. The embedded script sorts and filters the rows, links map dots to rows
 * through the shared data-i index, and follows state kept in the address fragment. The page's
 * security policy names the stylesheet and both scripts by their SHA-256 digests, so each must be
 * hashed exactly as it is written into the page.
 */
#include "batchindex.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "common/numtext.h"
#include "common/sha256.h"
#include "export/reportpage/htmlreport.h"

namespace quorvik::cli {

namespace {

std::string esc(const std::string& t) { return escapeHtml(t); }

// A figure as the summary table writes it, empty when the report has none.
std::string figure(double v, int decimals, bool present) {
  // A missing or non-finite value gives an empty cell rather than 0, so an object without a report
  // shows blanks.
  return present && std::isfinite(v) ? fixedText(v, decimals) : std::string();
}

// One calculation area's template verdict, as the summary writes it ("2 yellow").
struct Verdict {
  std::string area, colour;  // colour: green, yellow, red or "-" (no prognosis)
};

// Splits on "; " and then on each item's last space. "1 green; 2 yellow; 3" gives (1, green), (2,
// yellow), (3, "-"), and "North 4 red" gives area "North 4". Empty text gives no verdicts.
std::vector<Verdict> verdicts(const std::string& text) {
  std::vector<Verdict> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    const std::string one = text.substr(start, end - start);
    const std::size_t space = one.rfind(' ');
    if (space == std::string::npos)
      out.push_back({one, "-"});
    else
      out.push_back({one.substr(0, space), one.substr(space + 1)});
    // Skips the two-character separator. After the last item, end equals the size, so start passes
    // the size and the loop ends.
    start = end + 2;
  }
  return out;
}

// The mark class and the rank of a colour word, worse ranking higher.
std::string markClass(const std::string& colour) {
  return colour == "green" || colour == "yellow" || colour == "red" ? colour : "none";
}
// "-" and any unknown word rank 0, below green.
int rank(const std::string& colour) { return colour == "red" ? 3 : colour == "yellow" ? 2 : colour == "green" ? 1 : 0; }

// The worst template verdict of an object: its map dot's colour.
std::string worstColour(const SummaryRow& r) {
  int worst = 0;
  for (const auto& v : verdicts(r.verdicts)) worst = std::max(worst, rank(v.colour));
  // Rank 0 maps to "none", so an object whose verdicts are all "-" gets a grey dot.
  return worst == 3 ? "red" : worst == 2 ? "yellow" : worst == 1 ? "green" : "none";
}

std::string gnssClass(const std::string& verdict) {
  if (verdict == "good") return "green";
  if (verdict == "doubtful") return "yellow";
  if (verdict == "poor") return "red";
  return "none";
}

struct Column {
  const char* key;
  const char* head;
  const char* title;  // the header's longer explanation
  bool number;
  // The writer returns the whole <td>, so a cell can carry attributes such as data-v.
  std::function<std::string(const IndexEntry&)> cell;  // the whole <td>
};

std::string td(const std::string& content) { return "<td>" + content + "</td>"; }

std::string verdictCell(const SummaryRow& r) {
  const std::vector<Verdict> vs = verdicts(r.verdicts);
  // No data-v and no text: the script reads an empty cell as null and sorts it last.
  if (vs.empty()) return "<td></td>";
  int worst = 0;
  std::string marks;
  for (const auto& v : vs) {
    worst = std::max(worst, rank(v.colour));
    const std::string word = v.colour == "-" ? "no prognosis" : v.colour;
    // The area's name is the mark's text and the colour is in words too, so
    // that the colour is not the only carrier of the verdict.
    marks += (marks.empty() ? "" : " ") + std::string("<span class=\"mark ") + markClass(v.colour) +
             "\" title=\"" + esc("calculation area " + v.area + ": " + word) + "\">" + esc(v.area) +
             "<span class=\"sr\"> " + esc(word) + "</span></span>";
  }
  // data-v holds the worst rank, so sorting this numeric column orders rows by worst verdict: red
  // 3, yellow 2, green 1, none 0.
  return "<td data-v=\"" + std::to_string(worst) + "\">" + marks + "</td>";
}

std::vector<Column> columns() {
  // Builds a cell writer from a member pointer, its number of decimals and the flag that governs
  // presence. grade and quotient use hasPrognosis; the other figures use hasReport.
  auto num = [](double SummaryRow::*field, int decimals, bool SummaryRow::*present) {
    return [=](const IndexEntry& e) { return td(figure(e.row.*field, decimals, e.row.*present)); };
  };
  const auto rep = &SummaryRow::hasReport;
  const auto prog = &SummaryRow::hasPrognosis;
  return {
      {"object", "Object", "The object folder", false,
       [](const IndexEntry& e) {
         const std::string name = esc(e.row.object);
         if (e.reportHref.empty()) return td(name);
         // The link is percent-encoded first and then HTML-escaped for the attribute. The name is
         // escaped as text.
         return td("<a href=\"" + esc(percentEncodedPath(e.reportHref)) + "\">" + name + "</a>");
       }},
      {"status", "Status", "analysed, kept from an earlier run, failed, missing or pending", false,
       [](const IndexEntry& e) {
         // The class s-<status> lets the stylesheet colour failed, missing, kept and pending.
         return td("<span class=\"status s-" + esc(e.row.status) + "\">" + esc(e.row.status) + "</span>");
       }},
      {"contract", "Contract", "Contract numbers", false, [](const IndexEntry& e) { return td(esc(e.row.contract)); }},
      {"start", "Start date", "The harvest's start date", false,
       [](const IndexEntry& e) { return td(esc(e.row.startDate)); }},
      {"files", "Files", "Production files read", true, num(&SummaryRow::files, 0, rep)},
      {"stems", "Stems", "Harvested stems accepted", true, num(&SummaryRow::stems, 0, rep)},
      {"area", "Area (ha)", "Harvested area, hectares", true, num(&SummaryRow::area, 2, rep)},
      {"calcAreas", "Calc. areas", "Calculation areas", true, num(&SummaryRow::calcAreas, 0, rep)},
      {"removalBa", "Removal (m\u00b2/ha)", "Removed basal area per hectare, all calculation areas", true,
       num(&SummaryRow::removalBa, 2, rep)},
      {"remainingBa", "Remaining (m\u00b2/ha)", "Remaining basal area per hectare, all calculation areas", true,
       num(&SummaryRow::remainingBa, 2, rep)},
      {"removalVol", "Removal (m\u00b3sub/ha)", "Removed volume under bark per hectare", true,
       num(&SummaryRow::removalVol, 2, rep)},
      {"remainingVol", "Remaining (m\u00b3sub/ha)", "Remaining volume under bark per hectare", true,
       num(&SummaryRow::remainingVol, 2, rep)},
      {"grade", "Thinning grade (%)", "Removed share of the basal area before the thinning", true,
       num(&SummaryRow::grade, 1, prog)},
      {"quotient", "Thinning quotient", "Mean diameter of the removal over that of the stand before", true,
       num(&SummaryRow::quotient, 2, prog)},
      {"roadLength", "Strip roads (m)", "Strip road length, metres", true, num(&SummaryRow::roadLength, 0, rep)},
      {"roadShare", "Strip road share (%)", "Share of the area taken by strip roads", true,
       num(&SummaryRow::roadShare, 0, rep)},
      {"verdicts", "Template verdicts",
       "Each calculation area's thinning-grade class in the template: green, yellow, red; grey without a prognosis",
       true, [](const IndexEntry& e) { return verdictCell(e.row); }},
      {"gnss", "Position quality", "The GNSS verdict of the object's positions", false,
       [](const IndexEntry& e) {
         // An empty verdict gives an empty cell. Otherwise an empty mark span, drawn as a round
         // dot, goes beside the word.
         if (e.row.gnssVerdict.empty()) return td("");
         return td("<span class=\"mark " + gnssClass(e.row.gnssVerdict) + "\"></span> " + esc(e.row.gnssVerdict));
       }},
      {"messages", "Messages", "Messages of the analysis", true, num(&SummaryRow::messages, 0, rep)},
      {"failure", "Failure", "Why the object could not be analysed", false,
       [](const IndexEntry& e) { return td(esc(e.row.failure)); }},
  };
}

// ---- the overview map ---------------------------------------------------------

constexpr double mapWidth = 640, mapHeight = 400, mapMargin = 18;

// A round length of about `target` metres for the scale bar: 1, 2 or 5 times a power of ten.
double roundLength(double target) {
  // p is the largest power of ten not above the target. For example, a target of 380 gives p =
  // 100; 500 is too big, so 200 is chosen.
  const double p = std::pow(10.0, std::floor(std::log10(target)));
  for (double f : {5.0, 2.0, 1.0})
    if (f * p <= target) return f * p;
  return p;
}

std::string lengthText(double metres) {
  // 200 gives "200 m", 2000 gives "2.0 km" and 20000 gives "20 km".
  return metres >= 1000 ? fixedText(metres / 1000, metres >= 10000 ? 0 : 1) + " km" : fixedText(metres, 0) + " m";
}

std::string overviewMap(const std::vector<IndexEntry>& entries) {
  // The bounds cover only objects with a position, so unplaced objects do not stretch the map.
  double minE = INFINITY, maxE = -INFINITY, minN = INFINITY, maxN = -INFINITY;
  std::size_t placed = 0;
  for (const auto& e : entries)
    if (e.row.hasPosition) {
      minE = std::min(minE, e.row.east), maxE = std::max(maxE, e.row.east);
      minN = std::min(minN, e.row.north), maxN = std::max(maxN, e.row.north);
      ++placed;
    }
  std::string h = "<section id=\"overview\"><h2>Where the objects lie</h2>\n";
  const std::size_t unplaced = entries.size() - placed;
  // With no positioned object the section holds only a note and no SVG.
  if (placed == 0) return h + "<p class=\"note\">No object has a position.</p></section>\n";
  // At least a kilometre either way, so a lone object or a tight cluster is not blown up.
  const double spanE = std::max(maxE - minE, 1000.0), spanN = std::max(maxN - minN, 1000.0);
  // Pixels per metre, fitted to the tighter axis. A span of 5000 m east by 2000 m north gives
  // 604/5000 = 0.1208 and 364/2000 = 0.182; the smaller, 0.1208, is used, so the east span fills
  // the width.
  const double scale = std::min((mapWidth - 2 * mapMargin) / spanE, (mapHeight - 2 * mapMargin) / spanN);
  const double midE = (minE + maxE) / 2, midN = (minN + maxN) / 2;
  // The midpoint of the bounds is mapped to the centre of the map.
  auto x = [&](double east) { return fixedText(mapWidth / 2 + (east - midE) * scale, 1); };
  auto y = [&](double north) { return fixedText(mapHeight / 2 - (north - midN) * scale, 1); };  // north up

  // Dots shrink as their number grows, so that a county of objects is still
  // dots and not one blot.
  const double radius = placed <= 50 ? 6 : std::max(1.5, 6 * std::sqrt(50.0 / static_cast<double>(placed)));
  const std::string radiusText = fixedText(radius, 1);
  // A radius below 3 adds the class "small", which thins the dot outlines.
  h += "<svg id=\"map\"" + std::string(radius < 3 ? " class=\"small\"" : "") + " viewBox=\"0 0 " +
       fixedText(mapWidth, 0) + " " + fixedText(mapHeight, 0) +
       "\" role=\"img\" aria-label=\"Map of the objects' positions\">\n<rect class=\"ground\" width=\"100%\" "
       "height=\"100%\"/>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SummaryRow& r = entries[i].row;
    if (!r.hasPosition) continue;
    // data-i is the entry's index, the same value as its table row's data-i, which is how the
    // script finds a row's dot.
    h += "<circle class=\"dot " + worstColour(r) + "\" data-i=\"" + std::to_string(i) + "\" cx=\"" + x(r.east) +
         "\" cy=\"" + y(r.north) + "\" r=\"" + radiusText + "\"><title>" + esc(r.object) + "</title></circle>\n";
  }
  // The scale bar: a round length of about a fifth of the map's width.
  const double bar = roundLength((mapWidth - 2 * mapMargin) / 5 / scale);
  const double barPx = bar * scale;
  // The bar starts at the left margin 10 px above the bottom, and its label sits 5 px higher.
  h += "<g class=\"scale\"><path d=\"M" + fixedText(mapMargin, 0) + " " + fixedText(mapHeight - 10, 0) + "h" +
       fixedText(barPx, 1) + "\"/><text x=\"" + fixedText(mapMargin, 0) + "\" y=\"" + fixedText(mapHeight - 15, 0) +
       "\">" + lengthText(bar) + "</text></g>\n";
  h += "<text class=\"north\" x=\"" + fixedText(mapWidth - 14, 0) + "\" y=\"20\">N</text>\n</svg>\n";
  h += "<p class=\"note\">One dot per object, in its worst template verdict's colour; click a dot to show only "
       "its row.";
  if (unplaced > 0)
    h += " " + std::to_string(unplaced) + (unplaced == 1 ? " object has" : " objects have") + " no position.";
  return h + "</p></section>\n";
}

// While the root has class "js" but not "ready", the table body stays hidden. The rule for
// right-aligning figures is appended in batchIndexPage, and that combined text is what gets
// hashed.
const char* style = R"(
:root{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#1b1b1b;background:#fff}
body{margin:0 1.2rem 2rem}
h1{font-size:1.45rem;margin:1rem 0 .3rem}
h2{font-size:1.1rem;margin:1.2rem 0 .4rem}
.counts{margin:.2rem 0 .6rem;color:#444}
.note{color:#555;font-size:.9rem;margin:.3rem 0}
.controls{display:flex;flex-wrap:wrap;gap:.6rem 1rem;align-items:center;margin:.4rem 0 .6rem}
.controls input[type=search]{min-width:18rem;padding:.3rem .45rem;font:inherit}
.controls select,.controls button{font:inherit;padding:.25rem .4rem}
#shown{color:#444}
.wrap{overflow:auto;max-height:78vh;border:1px solid #ccc}
table{border-collapse:collapse;font-size:.86rem;white-space:nowrap}
th,td{padding:.22rem .5rem;border-bottom:1px solid #e3e3e3;text-align:left}
thead th{position:sticky;top:0;background:#eef1ec;z-index:1;border-bottom:1px solid #aaa;vertical-align:bottom}
th button{all:unset;cursor:pointer;font-weight:600;white-space:normal;display:inline-block;max-width:7.5rem}
th button:focus-visible{outline:2px solid #1565c0}
th[data-num]{text-align:right}
th[data-key=verdicts]{text-align:left}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
tbody tr:nth-child(even){background:#fafafa}
tbody tr:hover{background:#f0f5ff}
tbody tr.picked{background:#fff6cc}
td.fail{white-space:normal;min-width:14rem;color:#8b1a1a}
.mark{display:inline-block;min-width:1.3em;padding:0 .25em;border-radius:.7em;text-align:center;font-size:.8rem;
 line-height:1.3em;border:1px solid rgba(0,0,0,.35);color:#fff;background:#9e9e9e;vertical-align:middle}
.mark:empty{width:.75em;height:.75em;min-width:0;padding:0;border-radius:50%;vertical-align:-.05em}
.mark.green{background:#2e7d32}.mark.yellow{background:#f2c200;color:#222}.mark.red{background:#c62828}
.mark.none{background:#9e9e9e}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
.status{padding:0 .3em;border-radius:.25em}
.s-failed,.s-missing{background:#fbe3e3;color:#8b1a1a}.s-kept{color:#555}.s-pending{background:#fff1c2}
#map{width:100%;max-width:560px;height:auto;border:1px solid #bbb;display:block}
#map .ground{fill:#f4f7f1}
#map .dot{stroke:#222;stroke-width:1;cursor:pointer;fill:#9e9e9e}
#map .dot.green{fill:#2e7d32}#map .dot.yellow{fill:#f2c200}#map .dot.red{fill:#c62828}
#map.small .dot{stroke-width:.3}
#map .dot.off{opacity:.15}
#map .dot.picked{stroke:#1565c0;stroke-width:3}
#map .scale path{stroke:#222;stroke-width:2;fill:none}
#map text{font-size:12px;fill:#222}
#map .north{font-weight:700}
.js #objects tbody{display:none}
.js.ready #objects tbody{display:table-row-group}
@media print{.controls,.wrap{max-height:none;overflow:visible}.controls{display:none}thead th{position:static}}
)";

// Run in the head: with script the table's rows stay undrawn while the page
// is read and are drawn once at the end, which spares a browser laying out a
// table of thousands of rows again and again as it grows. Without script the
// rows are drawn as they come.
const char* headScript = "document.documentElement.className='js';";

// The table's sorting and filtering, the map's dots, and the state from the
// address (#sort=-stems&q=text&status=failed&only=NAME).
const char* script = R"(
(function(){
'use strict';
var root=document.documentElement;
try{
var table=document.getElementById('objects');
if(!table)return;
var body=table.tBodies[0],heads=table.tHead.rows[0].cells;
var rows=Array.prototype.slice.call(body.rows);
var box=document.getElementById('filter'),statusBox=document.getElementById('status'),shown=document.getElementById('shown');
var allButton=document.getElementById('all'),moreButton=document.getElementById('more'),everyButton=document.getElementById('every');
var dots={},dotList=document.querySelectorAll('#map .dot');
for(var d=0;d<dotList.length;d++)dots[dotList[d].getAttribute('data-i')]=dotList[d];
var coll=new Intl.Collator(document.documentElement.lang||'en',{numeric:true,sensitivity:'base'});
var keys=[],cache={},texts=null,only=null,sorted=null,view=rows.slice();
// Rows drawn at most (in the order shown): a browser lays out a few hundred
// rows at once, not ten thousand; more on request.
var step=500,limit=step;
for(var k=0;k<heads.length;k++)keys.push(heads[k].getAttribute('data-key'));
function values(c){
 if(cache[c])return cache[c];
 var num=heads[c].hasAttribute('data-num'),v=new Array(rows.length);
 for(var i=0;i<rows.length;i++){
  var cell=rows[i].cells[c],s=cell.hasAttribute('data-v')?cell.getAttribute('data-v'):cell.textContent;
  if(s===''){v[i]=null;continue;}
  if(num){var x=parseFloat(s);v[i]=isNaN(x)?null:x;}else v[i]=s;
 }
 return cache[c]=v;
}
function sortBy(c,desc){
 var v=values(c),num=heads[c].hasAttribute('data-num'),order=new Array(rows.length);
 for(var i=0;i<rows.length;i++)order[i]=i;
 order.sort(function(a,b){
  var x=v[a],y=v[b];
  if(x===null||y===null)return x===y?a-b:(x===null?1:-1);
  var r=num?x-y:coll.compare(x,y);
  return (desc?-r:r)||a-b;
 });
 var f=document.createDocumentFragment();
 view=new Array(order.length);
 for(var j=0;j<order.length;j++){view[j]=rows[order[j]];f.appendChild(view[j]);}
 body.appendChild(f);
 for(var h=0;h<heads.length;h++)heads[h].setAttribute('aria-sort',h===c?(desc?'descending':'ascending'):'none');
 sorted={c:c,desc:desc};
}
function rowIndex(tr){return +tr.getAttribute('data-i');}
function apply(){
 if(texts===null){texts=new Array(rows.length);for(var i=0;i<rows.length;i++)texts[rowIndex(rows[i])]=rows[i].textContent.toLowerCase();}
 var words=box.value.toLowerCase().split(/\s+/).filter(function(w){return w!=='';});
 var st=statusBox.value,n=0,drawn=0;
 for(var r=0;r<view.length;r++){
  var tr=view[r],i=rowIndex(tr),ok=(only===null||only===i)&&(st===''||tr.getAttribute('data-status')===st);
  for(var w=0;ok&&w<words.length;w++)ok=texts[i].indexOf(words[w])>=0;
  var draw=ok&&drawn<limit;
  if(tr.hidden===draw)tr.hidden=!draw;
  if(ok)n++;
  if(draw)drawn++;
  var dot=dots[i];
  if(dot)dot.classList.toggle('off',!ok);
 }
 shown.textContent=(n===rows.length?n+' objects':n+' of '+rows.length+' objects')+(drawn<n?', the first '+drawn+' listed':'');
 allButton.hidden=only===null;
 moreButton.hidden=everyButton.hidden=drawn>=n;
}
function pick(i){
 if(only!==null){var old=body.querySelector('tr.picked');if(old)old.classList.remove('picked');if(dots[only])dots[only].classList.remove('picked');}
 only=i;
 if(i!==null){
  for(var r=0;r<rows.length;r++)if(rowIndex(rows[r])===i){rows[r].classList.add('picked');break;}
  if(dots[i])dots[i].classList.add('picked');
 }
 apply();
}
for(var h=0;h<heads.length;h++)(function(c){
 heads[c].querySelector('button').addEventListener('click',function(){
  sortBy(c,sorted!==null&&sorted.c===c&&!sorted.desc);
  apply();
 });
})(h);
var timer=0;
box.addEventListener('input',function(){clearTimeout(timer);timer=setTimeout(apply,120);});
statusBox.addEventListener('change',apply);
allButton.addEventListener('click',function(){pick(null);});
moreButton.addEventListener('click',function(){limit+=step;apply();});
everyButton.addEventListener('click',function(){limit=rows.length;apply();});
for(var id in dots)(function(i){
 dots[i].addEventListener('click',function(){
  pick(i);
  for(var r=0;r<rows.length;r++)if(rowIndex(rows[r])===i){rows[r].scrollIntoView({block:'nearest'});break;}
 });
})(+id);
function fromAddress(){
 var state={};
 location.hash.replace(/^#/,'').split('&').forEach(function(p){
  var e=p.indexOf('=');if(e>0){try{state[p.slice(0,e)]=decodeURIComponent(p.slice(e+1).replace(/\+/g,' '));}catch(x){}}
 });
 if(state.sort){var desc=state.sort.charAt(0)==='-',c=keys.indexOf(desc?state.sort.slice(1):state.sort);if(c>=0)sortBy(c,desc);}
 if('q' in state)box.value=state.q;
 if('status' in state){statusBox.value=state.status;if(statusBox.value!==state.status)statusBox.value='';}
 var picked=null;
 if('only' in state)for(var r=0;r<rows.length;r++)if(rows[r].cells[0].textContent===state.only){picked=rowIndex(rows[r]);break;}
 pick(picked);
}
window.addEventListener('hashchange',fromAddress);
var t0=performance.now();
fromAddress();
root.setAttribute('data-state-ms',Math.round(performance.now()-t0));
root.setAttribute('data-ready','1');
root.setAttribute('data-ready-ms',Math.round(performance.now()));
requestAnimationFrame(function(){setTimeout(function(){root.setAttribute('data-painted-ms',Math.round(performance.now()));},0);});
}finally{root.className='js ready';}  // the rows are drawn whatever went wrong before
})();
)";

}  // namespace

// A trailing separator leaves the filename empty, so the parent is used: "/data/out/" gives "out".
std::string folderTitle(const std::filesystem::path& folder) {
  std::filesystem::path p = folder.lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  return p.filename().string();
}

// Keeps letters, digits, "-", ".", "_", "~" and "/", and writes every other byte as %XX in
// uppercase hex. "VO 1/report.html" becomes "VO%201/report.html".
std::string percentEncodedPath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string batchIndexPage(const std::vector<IndexEntry>& entries, const std::string& title) {
  const std::vector<Column> cols = columns();
  // the figures' columns right-aligned, by their place in the row
  std::string figures;
  // nth-child counts from 1, hence i + 1: the fifth column, files, becomes td:nth-child(5).
  // Verdicts is numeric for sorting but is left out so that its marks stay left-aligned.
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (cols[i].number && std::string(cols[i].key) != "verdicts")
      figures += (figures.empty() ? "" : ",") + std::string("#objects td:nth-child(") + std::to_string(i + 1) + ")";
  // The sheet with its appended rule is both written and hashed, so the two must remain the same
  // string.
  const std::string sheet = style + figures + "{text-align:right;font-variant-numeric:tabular-nums}\n";
  const std::string code = script, head = headScript;

  // std::map orders the statuses alphabetically; the header counts and the select's options follow
  // that order.
  std::map<std::string, int> statuses;
  for (const auto& e : entries) ++statuses[e.row.status];

  std::string h;
  // A rough size of 900 bytes per row plus 32 KiB for the fixed parts, to avoid repeated growth.
  h.reserve(entries.size() * 900 + (1 << 15));
  h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The browser runs the page's own script and applies its own stylesheet,
  // named by their digest, and nothing else.
  h += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-" +
       base64(sha256(sheet)) + "'; script-src 'sha256-" + base64(sha256(head)) + "' 'sha256-" +
       base64(sha256(code)) + "'; img-src data:; base-uri 'none'; form-action 'none'\">\n";
  // Only the short head script runs in the head; it hides the rows before the table is parsed.
  h += "<title>" + esc(title) + "</title>\n<style>" + sheet + "</style>\n<script>" + head +
       "</script>\n</head>\n<body>\n";
  h += "<header><h1>Thinning follow-up: " + esc(title) + "</h1>\n<p class=\"counts\">" +
       std::to_string(entries.size()) + (entries.size() == 1 ? " object" : " objects");
  std::string counts;
  // For example, "3 objects: 1 failed, 2 kept".
  for (const auto& [status, n] : statuses) counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + esc(status);
  if (!counts.empty()) h += ": " + counts;
  h += "</p></header>\n";

  h += overviewMap(entries);

  h += "<section id=\"list\"><h2>Objects</h2>\n<div class=\"controls\"><label>Filter <input type=\"search\" "
       "id=\"filter\" placeholder=\"any text: name, contract, red ...\" autocomplete=\"off\"></label>"
       "<label>Status <select id=\"status\"><option value=\"\">all</option>";
  // On loading, the script resets the select to "all" when the address names a status that has no
  // option here.
  for (const auto& [status, n] : statuses)
    h += "<option value=\"" + esc(status) + "\">" + esc(status) + " (" + std::to_string(n) + ")</option>";
  h += "</select></label><button type=\"button\" id=\"all\" hidden>Show all objects</button>"
       "<span id=\"shown\" aria-live=\"polite\"></span></div>\n";
  h += "<div class=\"wrap\"><table id=\"objects\">\n<thead><tr>";
  for (const auto& c : cols)
    h += std::string("<th scope=\"col\" data-key=\"") + c.key + "\"" + (c.number ? " data-num=\"\"" : "") +
         " aria-sort=\"none\" title=\"" + esc(c.title) + "\"><button type=\"button\">" + esc(c.head) +
         "</button></th>";
  h += "</tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& e = entries[i];
    // data-i links the row to its map dot, and data-status is what the status select compares
    // against.
    h += "<tr data-i=\"" + std::to_string(i) + "\" data-status=\"" + esc(e.row.status) + "\">";
    for (const auto& c : cols) {
      std::string cell = c.cell(e);
      // "<td></td>" is 9 characters, so only a non-empty failure gets the "fail" class, inserted
      // just after "<td", which lets it wrap in red.
      if (std::string(c.key) == "failure" && cell.size() > 9) cell.insert(3, " class=\"fail\"");  // wrapped
      h += cell;
    }
    h += "</tr>\n";
  }
  // The script shows these buttons only when more rows match than are drawn. It draws 500 at a
  // time, so "more" adds another 500.
  h += "</tbody></table></div>\n<p class=\"controls\"><button type=\"button\" id=\"more\" hidden>List 500 more</button>"
       "<button type=\"button\" id=\"every\" hidden>List all (slow for thousands)</button></p>\n";
  if (entries.empty()) h += "<p class=\"note\">No objects.</p>\n";
  h += "<p class=\"note\">Click a column's heading to sort by it (again for the other order; empty cells last). "
       "Each object's name opens its report page.</p></section>\n";
  // The script comes last so that the table and buttons exist when it runs. Values are cached per
  // column, nulls sort last and ties keep row order; a second click on a heading reverses the
  // order. The filter requires every typed word to be found, waiting 120 ms after typing. Its
  // finally block sets "js ready", so the rows appear even if the script throws.
  h += "<script>" + code + "</script>\n</body>\n</html>\n";
  return h;
}

}  // namespace quorvik::cli
