// SPDX-License-Identifier: MIT
#include "server/pages.h"

#include <ctime>

#include "platform/platform.h"

namespace scores {

// Checks players' names and builds the table's page as one string from entries already ranked.
// score_page puts names and ids through html_escaped and writes times and lengths with the two
// helpers between; the rest of the page is numbers and fixed text. No state is kept between calls.
// name_problem reports the first rule broken, and tests for an empty name first because front()
// and back() need a character.
std::string name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > 16) return "the name is longer than 16 characters";
  for (char ch : name) {
    if (ch < 0x20 || ch > 0x7e) return "the name holds a character that is not printable ASCII";
  }
  if (name.front() == ' ' || name.back() == ' ') return "the name starts or ends with a space";
  return {};
}

// Each character is looked at once, so the "&" of an entity written here is not escaped again.
// Text that is already escaped would be: "&lt;" becomes "&amp;lt;", so escape once, on the way
// into the page.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string date_text(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  char text[32];
  // gmtime_r fills the caller's own tm, where gmtime shares one between threads. It gives null
  // when the year does not fit an int.
  if (gmtime_r(&t, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc) == 0)
    return "?";
  return text;
}

std::string length_text(std::int64_t presentations) {
  // Whole seconds, the rest dropped: 7410 presentations at 30 a second are 247 seconds, written
  // "4:07". Minutes do not roll over into hours, so 90 minutes read "90:00".
  const std::int64_t seconds = presentations / platform::kFrameRate;
  const std::int64_t s = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

std::string score_page(const std::vector<ranked_entry>& entries, std::int64_t total, bool issued_seeds) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Skylance: the score table</title>\n<style>\n"
      "body { background: #000; color: #ddd; font: 16px/1.4 monospace; margin: 2em auto; max-width: 52em; "
      "padding: 0 1em; }\n"
      "h1 { color: #fc4; font-size: 1.6em; letter-spacing: 0.1em; }\n"
      "a { color: #6cf; }\n"
      "table { border-collapse: collapse; width: 100%; }\n"
      "th, td { padding: 0.3em 0.8em; text-align: left; border-bottom: 1px solid #333; }\n"
      "th { color: #fc4; }\n"
      "td.n, th.n { text-align: right; }\n"
      "p.note { color: #999; }\n"
      "</style>\n</head>\n<body>\n<h1>SKYLANCE &mdash; the score table</h1>\n"
      "<p class=\"note\">Every run here was replayed by this server from its seed and its key bytes; "
      "the score is the one the replay reached. <a href=\"/\">Play</a></p>\n";
  if (entries.empty()) {
    page += "<p>No runs yet.</p>\n";
  } else {
    page +=
        "<table>\n<tr><th class=\"n\">rank</th><th>name</th><th class=\"n\">score</th><th>date (UTC)</th><th "
        "class=\"n\">length</th><th>run</th>";
    // This heading and the cell in the loop hang on the same flag; change them together, or rows
    // and headings no longer match.
    if (issued_seeds) page += "<th>seed</th>";
    page += "</tr>\n";
    for (const ranked_entry& e : entries) {
      page += "<tr><td class=\"n\">" + std::to_string(e.rank) + "</td><td>" + html_escaped(e.run.name) +
              "</td><td class=\"n\">" + std::to_string(e.run.score) + "</td><td>" +
              date_text(e.run.submitted_at) + "</td><td class=\"n\">" + length_text(e.run.presentations) +
              "</td><td><a href=\"/?replay=/runs/" + html_escaped(e.run.id) + ".replay\">watch</a></td>";
      // The std::string is needed: "<td>" and the chosen word are both char pointers, which +
      // cannot join.
      if (issued_seeds) page += std::string("<td>") + (e.run.issued_seed ? "issued" : "own") + "</td>";
      page += "</tr>\n";
    }
    page += "</table>\n";
    // Said only when the table holds more runs than the page shows: 100 entries of 250 give "The
    // best 100 of 250 runs."
    if (total > static_cast<std::int64_t>(entries.size())) {
      page += "<p class=\"note\">The best " + std::to_string(entries.size()) + " of " +
              std::to_string(total) + " runs.</p>\n";
    }
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace scores
