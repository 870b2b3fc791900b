// SPDX-License-Identifier: MIT
#include "server/pages.h"

#include <algorithm>
#include <ctime>

#include "platform/platform.h"

namespace scores {

std::string name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > 16) return "the name is longer than 16 characters";
  for (char ch : name) {
    if (ch < 0x20 || ch > 0x7e) return "the name holds a character that is not printable ASCII";
  }
  if (name.front() == ' ' || name.back() == ' ') return "the name starts or ends with a space";
  return {};
}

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
  if (gmtime_r(&t, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc) == 0)
    return "?";
  return text;
}

std::string length_text(std::int64_t presentations) {
  const std::int64_t seconds = presentations / platform::kFrameRate;
  const std::int64_t s = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

namespace {

std::string page_address(std::int64_t page) {
  return page <= 1 ? "/scores" : "/scores?page=" + std::to_string(page);
}

// "Runs 101 to 200 of 1234 (page 2 of 13)" with the links around it.
std::string page_links(std::int64_t page, std::int64_t pages, std::int64_t shown, std::int64_t total) {
  const std::int64_t first = (page - 1) * kRunsAPage + 1;
  std::string links = "<p class=\"pages\">";
  if (page > 1) {
    links += "<a href=\"" + page_address(1) + "\">first</a> <a href=\"" + page_address(page - 1) +
             "\" rel=\"prev\">previous</a> ";
  }
  links += shown > 0 ? std::string("runs ") + std::to_string(first) + " to " +
                           std::to_string(first + shown - 1) + " of " + std::to_string(total) + " (page " +
                           std::to_string(page) + " of " + std::to_string(pages) + ")"
                     : std::string("no page ") + std::to_string(page) + ": the table has " +
                           std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (page < pages) {
    links += " <a href=\"" + page_address(page + 1) + "\" rel=\"next\">next</a> <a href=\"" +
             page_address(pages) + "\">last</a>";
  }
  return links + "</p>\n";
}

}  // namespace

std::string score_page(const std::vector<ranked_entry>& entries, std::int64_t total, bool issued_seeds,
                       std::int64_t page) {
  const std::int64_t pages = std::max<std::int64_t>(1, (total + kRunsAPage - 1) / kRunsAPage);
  const std::string links = total > kRunsAPage || page > 1
                                ? page_links(page, pages, static_cast<std::int64_t>(entries.size()), total)
                                : "";
  std::string html =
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
      "p.note, p.pages { color: #999; }\n"
      "</style>\n</head>\n<body>\n<h1>SKYLANCE &mdash; the score table</h1>\n"
      "<p class=\"note\">Every run here was replayed by this server from its seed and its key bytes; "
      "the score is the one the replay reached. <a href=\"/\">Play</a></p>\n";
  if (entries.empty()) {
    html += total == 0 ? "<p>No runs yet.</p>\n" : links;
  } else {
    html += links;
    html +=
        "<table>\n<tr><th class=\"n\">rank</th><th>name</th><th class=\"n\">score</th><th>date (UTC)</th><th "
        "class=\"n\">length</th><th>run</th>";
    if (issued_seeds) html += "<th>seed</th>";
    html += "</tr>\n";
    for (const ranked_entry& e : entries) {
      html += "<tr><td class=\"n\">" + std::to_string(e.rank) + "</td><td>" + html_escaped(e.run.name) +
              "</td><td class=\"n\">" + std::to_string(e.run.score) + "</td><td>" +
              date_text(e.run.submitted_at) + "</td><td class=\"n\">" + length_text(e.run.presentations) +
              "</td><td><a href=\"/?replay=/runs/" + html_escaped(e.run.id) + ".replay\">watch</a></td>";
      if (issued_seeds) html += std::string("<td>") + (e.run.issued_seed ? "issued" : "own") + "</td>";
      html += "</tr>\n";
    }
    html += std::string("</table>\n") + links;
  }
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace scores
