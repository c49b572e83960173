#!/usr/bin/env python3
"""The manual pages and the bash completion of the command, made from its own
--help texts (quorvik --help, quorvik batch --help), so that they say what the
program says and cannot drift from it.

usage: helpdocs.py QUORVIK OUTDIR

Writes OUTDIR/quorvik.1.gz, OUTDIR/quorvik-<command>.1.gz for every
sub-command and OUTDIR/quorvik.bash (the completion).
"""
import gzip
import re
import subprocess
import sys
from pathlib import Path

DATE = "2026-12-14"


def run(exe, *args):
    return subprocess.run([exe, *args], check=True, capture_output=True, text=True).stdout


def parse(main_help, batch_help):
    """The sub-commands in order: name -> synopsis, summary, options [(names, column, text)]."""
    commands = {}
    # The summaries stand in one column, that of the first usage line's.
    first = main_help.splitlines()[0]
    column = re.match(r"^usage: quorvik \S+.*?\s{2,}", first).end()
    for line in main_help.splitlines():
        m = re.match(r"^(?:usage:)?\s+quorvik ([a-z]+) ", line)
        if m and len(line) > column and line[column - 1] == " ":
            commands[m.group(1)] = {"synopsis": line[m.end():column].strip(), "summary": line[column:].strip(),
                                    "options": []}

    def read_options(lines, command):
        options = commands[command]["options"]
        for line in lines:
            m = re.match(r"^  (-\S.*?)(?:\s{2,}(\S.*))?$", line)
            if m:
                options.append([re.findall(r"--?[A-Za-z][\w-]*", m.group(1)), m.group(1).strip(), m.group(2) or ""])
            elif options and re.match(r"^\s{10,}\S", line):
                options[-1][2] = (options[-1][2] + " " + line.strip()).strip()

    section, lines = None, []
    for line in main_help.splitlines() + [""]:
        m = re.match(r"^([a-z]+) options:$", line)
        if m or (section and line == ""):
            if section:
                read_options(lines, section)
            section, lines = (m.group(1), []) if m else (None, [])
        elif section:
            lines.append(line)
    read_options(batch_help.splitlines()[1:], "batch")
    return commands


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + text) if text[:1] in ".'" else text


def page(name, summary, synopsis_lines, sections):
    out = [f'.TH {name.upper()} 1 "{DATE}" "Quorvik" "User Commands"', ".SH NAME", f"{roff(name)} \\- {roff(summary)}",
           ".SH SYNOPSIS"]
    for s in synopsis_lines:
        out += [".nf", f".B {roff(s)}", ".fi"]
    for heading, body in sections:
        out.append(f".SH {heading}")
        out += body
    return "\n".join(out) + "\n"


def option_items(options):
    body = []
    for _names, column, text in options:
        body += [".TP", f".B {roff(column)}", roff(text)]
    return body


def write_gz(path, text):
    # No name and no time in the header: the same text gives the same bytes.
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as gz:
        gz.write(text.encode("utf-8"))


def completion(commands):
    cases = []
    for name, c in commands.items():
        words = sorted({n for names, _c, _t in c["options"] for n in names} | {"--help"})
        cases.append(f'    {name}) opts="{" ".join(words)}" ;;')
    names = " ".join(commands)
    return f"""# bash completion for quorvik, made from its --help texts
_quorvik() {{
  local cur prev opts
  cur="${{COMP_WORDS[COMP_CWORD]}}"
  prev="${{COMP_WORDS[COMP_CWORD-1]}}"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "{names} --help --version" -- "$cur"))
    return
  fi
  case "${{COMP_WORDS[1]}}" in
{chr(10).join(cases)}
    *) opts="" ;;
  esac
  case "$prev" in
    --lang) COMPREPLY=($(compgen -W "sv en no lv fi" -- "$cur")); return ;;
    --crs) COMPREPLY=($(compgen -W "sweref99 rt90 lks92 etrs89fin" -- "$cur")); return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}}
complete -o filenames -F _quorvik quorvik
"""


def main():
    exe, outdir = sys.argv[1], Path(sys.argv[2])
    outdir.mkdir(parents=True, exist_ok=True)
    main_help, batch_help = run(exe, "--help"), run(exe, "batch", "--help")
    version = run(exe, "--version").strip()
    commands = parse(main_help, batch_help)
    if not commands or any(not c["options"] for c in commands.values()):
        sys.exit("helpdocs.py: the --help texts hold no sub-commands or no options: " + ", ".join(commands))

    see_also = ", ".join(f"\\fBquorvik\\-{n}\\fR(1)" for n in commands)
    command_items = []
    for name, c in commands.items():
        command_items += [".TP", f".B quorvik {name} {roff(c['synopsis'])}", roff(c["summary"]) + "."]
    write_gz(outdir / "quorvik.1.gz", page(
        "quorvik", "follow up thinnings from harvester production files",
        [f"quorvik {n} {c['synopsis']}" for n, c in commands.items()] + ["quorvik --help | --version"],
        [("DESCRIPTION", [roff("Quorvik reads the production files harvesters record (StanForD 2010 hpr files and "
                               "classic pri files) and follows up a thinning: the harvested area, calculation areas, "
                               "the removal and the remaining stand per hectare, a prognosis against a thinning "
                               "template and the strip roads. " + version + ".")]),
         ("COMMANDS", command_items),
         ("SEE ALSO", [see_also])]))
    for name, c in commands.items():
        write_gz(outdir / f"quorvik-{name}.1.gz", page(
            f"quorvik-{name}", c["summary"], [f"quorvik {name} {c['synopsis']}"],
            [("OPTIONS", option_items(c["options"])), ("SEE ALSO", ["\\fBquorvik\\fR(1)"])]))
    (outdir / "quorvik.bash").write_text(completion(commands), encoding="utf-8")


if __name__ == "__main__":
    main()
