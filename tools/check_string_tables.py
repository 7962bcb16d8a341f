#!/usr/bin/env python3
"""Checks the installer's string tables against the English one.

Each language of the installer's language table has one file, strings_<code>.rc, holding one
STRINGTABLE. English is the reference: every other table must hold exactly its ids, and each text
must keep what the window relies on: the "((" "))" link markup (balanced, as many links as English),
as many line feeds as English, the product and component names, numbers and versions, and never an
empty text. The file must be UTF-8 with "#pragma code_page(65001)" and name the right language.

windres reads a string's "\\x" escapes and the characters of an L"..." string as single bytes, which
cuts or garbles the text, so both are refused: write the character itself. With --windres, each file
is also compiled and the table windres produced is compared with the one read here.

Usage: check_string_tables.py [--ids HEADER] [--windres WINDRES] DIR
       check_string_tables.py --self-test DIR
HEADER defaults to DIR/../string_ids.h, the #defines the tables use as ids.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# The installer's languages: code (as in the file name) and Windows language identifier.
LANGUAGES = {
    "zh-TW": 1028, "cs": 1029, "de": 1031, "en": 1033, "fr": 1036, "it": 1040, "ja": 1041,
    "pt-BR": 1046, "ru": 1049, "tr": 1055, "uk": 1058, "kk": 1087, "uz": 1091, "zh-CN": 2052,
    "pt-PT": 2070, "es": 3082,
}
REFERENCE = "en"

# The language and sublanguage names a LANGUAGE statement may use (the values of the Windows headers).
PRIMARY = {
    "LANG_CHINESE": 0x04, "LANG_CZECH": 0x05, "LANG_GERMAN": 0x07, "LANG_ENGLISH": 0x09,
    "LANG_SPANISH": 0x0A, "LANG_FRENCH": 0x0C, "LANG_ITALIAN": 0x10, "LANG_JAPANESE": 0x11,
    "LANG_PORTUGUESE": 0x16, "LANG_RUSSIAN": 0x19, "LANG_TURKISH": 0x1F, "LANG_UKRAINIAN": 0x22,
    "LANG_KAZAK": 0x3F, "LANG_UZBEK": 0x43,
}
SUBLANGUAGE = {
    "SUBLANG_NEUTRAL": 0x00, "SUBLANG_DEFAULT": 0x01, "SUBLANG_CHINESE_TRADITIONAL": 0x01,
    "SUBLANG_CHINESE_SIMPLIFIED": 0x02, "SUBLANG_ENGLISH_US": 0x01, "SUBLANG_ENGLISH_UK": 0x02,
    "SUBLANG_GERMAN": 0x01, "SUBLANG_FRENCH": 0x01, "SUBLANG_ITALIAN": 0x01,
    "SUBLANG_PORTUGUESE": 0x02, "SUBLANG_PORTUGUESE_BRAZILIAN": 0x01, "SUBLANG_SPANISH": 0x01,
    "SUBLANG_SPANISH_MODERN": 0x03, "SUBLANG_UZBEK_LATIN": 0x01, "SUBLANG_UZBEK_CYRILLIC": 0x02,
}

# Names a translation keeps exactly as English writes them (the no-break space included).
NAMES = ["Korvel\u00a0Browser", "Korvel Browser", "CryptoPro Revocation Provider", "Korvel"]
# Numbers, versions and architectures ("600", "SSE2", "x64") and domains stay as they are.
TOKEN = re.compile(r"[A-Za-z]*\d+[A-Za-z\d]*|\b[a-z\d-]+\.[a-z]{2,}\b")
WORD = re.compile(r"[A-Za-z_0-9]+")


class Table:
    def __init__(self, path):
        self.path = path
        self.code_page = None
        self.language = None      # Windows language identifier, or None
        self.stringtables = 0
        self.entries = []         # (line, key as written, id or None, text)
        self.problems = []

    def problem(self, line, message):
        self.problems.append("%s:%d: %s" % (os.path.basename(self.path), line, message))


def parse_ids(text):
    ids = {}
    for m in re.finditer(r"^\s*#\s*define\s+(IDS_\w+)\s+(\d+)\s*$", text, re.M):
        ids[m.group(1)] = int(m.group(2))
    return ids


def tokenize(table, text):
    """The .rc text to tokens (kind, value, line): "str", "word", "punct"; directives are noted."""
    tokens = []
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r":
            i += 1
            continue
        if at_line_start and c == "#":
            end = text.find("\n", i)
            end = n if end < 0 else end
            directive = text[i:end]
            m = re.match(r"#\s*pragma\s+code_page\s*\(\s*(\d+)\s*\)", directive)
            if m:
                table.code_page = int(m.group(1))
            i = end
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        wide = c == "L" and text.startswith('"', i + 1)
        if c == '"' or wide:
            if wide:
                table.problem(line, 'wide string L"...": windres reads its characters as single bytes; '
                                    "write a plain string")
                i += 1
            value, i = read_string(table, text, i, line)
            tokens.append(("str", value, line))
            continue
        m = WORD.match(text, i)
        if m:
            tokens.append(("word", m.group(0), line))
            i = m.end()
            continue
        tokens.append(("punct", c, line))
        i += 1
    return tokens


def read_string(table, text, i, line):
    """Reads the literal starting at the quote text[i]; returns its text and the index after it."""
    out = []
    i += 1
    while True:
        if i >= len(text) or text[i] == "\n":
            table.problem(line, "string not closed on its line")
            return "".join(out), i
        c = text[i]
        if c == '"':
            if text.startswith('""', i):
                out.append('"')
                i += 2
                continue
            return "".join(out), i + 1
        if c == "\\":
            nxt = text[i + 1:i + 2]
            if nxt == "n":
                out.append("\n")
            elif nxt == "\\":
                out.append("\\")
            else:
                table.problem(line, 'escape "\\%s": windres mangles it; write the character itself '
                                    '(and "" for a quote)' % nxt)
                out.append("\\" + nxt)
            i += 2
            continue
        out.append(c)
        i += 1


def language_id(table, primary, sub, line):
    values = []
    for word, known in ((primary, PRIMARY), (sub, SUBLANGUAGE)):
        if word in known:
            values.append(known[word])
        elif re.fullmatch(r"0[xX][0-9a-fA-F]+|\d+", word):
            values.append(int(word, 0))
        else:
            table.problem(line, "unknown language name %s" % word)
            return None
    return (values[1] << 10) | values[0]


def parse_table(path, ids):
    table = Table(path)
    raw = open(path, "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        table.problem(1, "starts with a byte-order mark; windres wants plain UTF-8")
        raw = raw[3:]
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        table.problem(raw[:e.start].count(b"\n") + 1, "not UTF-8")
        return table
    tokens = tokenize(table, text)
    k = 0
    while k < len(tokens):
        kind, value, line = tokens[k]
        if kind == "word" and value == "LANGUAGE":
            words = tokens[k + 1:k + 4]
            if len(words) == 3 and words[1][1] == ",":
                table.language = language_id(table, words[0][1], words[2][1], line)
            else:
                table.problem(line, "LANGUAGE wants two values")
            k += 4
            continue
        if kind == "word" and value == "STRINGTABLE":
            table.stringtables += 1
            if table.code_page != 65001:
                table.problem(line, "no #pragma code_page(65001) before the table")
            k += 1
            while k < len(tokens) and tokens[k][1] not in ("BEGIN", "{"):
                k += 1
            k = parse_entries(table, tokens, k + 1, ids)
            continue
        k += 1
    return table


def parse_entries(table, tokens, k, ids):
    while k < len(tokens):
        kind, value, line = tokens[k]
        if value in ("END", "}"):
            return k + 1
        if kind != "word":
            table.problem(line, "expected a string id, found %r" % value)
            k += 1
            continue
        key = value
        if key in ids:
            number = ids[key]
        elif key.isdigit():
            number = int(key)
        else:
            table.problem(line, "unknown string id %s" % key)
            number = None
        k += 1
        if k < len(tokens) and tokens[k][1] == ",":
            k += 1
        parts = []
        while k < len(tokens) and tokens[k][0] == "str":
            parts.append(tokens[k][1])
            k += 1
        if not parts:
            table.problem(line, "%s has no text" % key)
            continue
        table.entries.append((line, key, number, "".join(parts)))
    table.problem(tokens[-1][2] if tokens else 1, "STRINGTABLE not closed")
    return k


def markup_links(text):
    """The number of "((" "))" links, or an error text when the markup is not well formed."""
    links, inside, i = 0, False, 0
    while i < len(text):
        pair = text[i:i + 2]
        if pair == "((":
            if inside:
                return None, 'a "((" inside a link'
            inside, links = True, links + 1
            i += 2
        elif pair == "))":
            if not inside:
                return None, 'a "))" without its "(("'
            inside = False
            i += 2
        else:
            if inside and text[i] == "\n":
                return None, "a line feed inside a link"
            i += 1
    if inside:
        return None, 'a "((" never closed'
    return links, None


def kept_names(english):
    wanted = [name for name in NAMES if name in english]
    return wanted + [t for t in TOKEN.findall(english) if t not in wanted]


def compare(table, reference, code):
    """Problems of one table's texts, measured against the English ones ({id: text})."""
    texts = {}
    for line, key, number, text in table.entries:
        if number is None:
            continue
        if number in texts:
            table.problem(line, "%s: id %d appears twice" % (key, number))
            continue
        texts[number] = text
        label = "%s (%d)" % (key, number)
        if not text:
            table.problem(line, "%s is empty" % label)
            continue
        links, error = markup_links(text)
        if error:
            table.problem(line, "%s: %s" % (label, error))
        if reference is None or number not in reference:
            if reference is not None:
                table.problem(line, "%s: English has no such id" % label)
            continue
        english = reference[number]
        english_links, _ = markup_links(english)
        if links is not None and english_links is not None and links != english_links:
            table.problem(line, "%s has %d links, English %d" % (label, links, english_links))
        if text.count("\n") != english.count("\n"):
            table.problem(line, "%s has %d line feeds, English %d"
                          % (label, text.count("\n"), english.count("\n")))
        for name in kept_names(english):
            if name not in text:
                table.problem(line, "%s lacks %r, which English has" % (label, name))
    if reference is not None:
        for number in sorted(set(reference) - set(texts)):
            table.problem(1, "%s misses id %d" % (code, number))
    return texts


def check(directory, ids_path, windres=None):
    """Every problem of the tables in the directory, as lines of text."""
    problems = []
    ids = parse_ids(open(ids_path, encoding="utf-8").read())
    if not ids:
        return ["%s: no IDS_ names" % ids_path]
    present = {}
    for name in sorted(os.listdir(directory)):
        m = re.fullmatch(r"strings_(.+)\.rc", name)
        if m:
            present[m.group(1)] = os.path.join(directory, name)
    for code in sorted(set(present) - set(LANGUAGES)):
        problems.append("%s: %s is not one of the installer's languages" % (present[code], code))
    for code in sorted(set(LANGUAGES) - set(present)):
        problems.append("%s: no table for %s" % (directory, code))
    if REFERENCE not in present:
        return problems

    tables = {code: parse_table(present[code], ids) for code in LANGUAGES if code in present}
    english = tables[REFERENCE]
    reference = compare(english, None, REFERENCE)
    for number in sorted(set(ids.values()) - set(reference)):
        english.problem(1, "English misses id %d (%s)" % (
            number, ", ".join(k for k, v in ids.items() if v == number)))
    texts = {REFERENCE: reference}
    for code, table in tables.items():
        if code != REFERENCE:
            texts[code] = compare(table, reference, code)
        if table.stringtables != 1:
            table.problem(1, "holds %d STRINGTABLE blocks, not one" % table.stringtables)
        if table.language != LANGUAGES[code]:
            table.problem(1, "LANGUAGE is %s, %s is %d" % (table.language, code, LANGUAGES[code]))
        problems += table.problems
        if windres and not table.problems:
            problems += compare_with_windres(windres, table, texts[code], LANGUAGES[code])
    return problems


def read_res_strings(data):
    """The string tables of a .res file: {id: (language, text)}."""
    strings = {}
    offset = 0
    while offset + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        header = data[offset + 8:offset + header_size]
        fields, pos = [], 0
        for _ in range(2):   # type, then name: 0xFFFF and a number, or a zero-terminated name
            if struct.unpack_from("<H", header, pos)[0] == 0xFFFF:
                fields.append(struct.unpack_from("<H", header, pos + 2)[0])
                pos += 4
            else:
                while struct.unpack_from("<H", header, pos)[0] != 0:
                    pos += 2
                fields.append(None)
                pos += 2
        pos = (pos + 3) & ~3
        language = struct.unpack_from("<IHH", header, pos)[2]
        body = data[offset + header_size:offset + header_size + data_size]
        if fields[0] == 6:   # RT_STRING: blocks of 16 counted UTF-16 strings
            at = 0
            for index in range(16):
                length = struct.unpack_from("<H", body, at)[0]
                if length:
                    text = body[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                    strings[(fields[1] - 1) * 16 + index] = (language, text)
                at += 2 + 2 * length
        offset += (header_size + data_size + 3) & ~3
    return strings


def compare_with_windres(windres, table, texts, language):
    name = os.path.basename(table.path)
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "table.res")
        run = subprocess.run([windres, "-c", "65001", "-O", "res", "-i", table.path, "-o", out],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            return ["%s: windres fails: %s" % (name, run.stdout.strip())]
        compiled = read_res_strings(open(out, "rb").read())
    problems = []
    for number in sorted(set(compiled) | set(texts)):
        got_language, got = compiled.get(number, (language, None))
        if got != texts.get(number):
            problems.append("%s: windres makes id %d %r, the table says %r"
                            % (name, number, got, texts.get(number)))
        elif got_language != language:
            problems.append("%s: windres puts id %d in language %d" % (name, number, got_language))
    return problems


# Faults the check must find: (file, text to replace, replacement, words of the expected problem).
SELF_TEST_FAULTS = [
    ("strings_ru.rc", re.compile(r"^  IDS_PRIVACY_POLICY_LINK .*\n", re.M), "", "ru misses id 431"),
    ("strings_de.rc", "\nEND", '\n  483 "Extra"\nEND', "English has no such id"),
    ("strings_en.rc", re.compile(r"^  IDS_BUTTON_OPEN .*\n", re.M), "", "English misses id 509"),
    ("strings_ru.rc", "соглашения))\"", "соглашения\"", 'a "((" never closed'),
    ("strings_ja.rc", "))の条件に\\n", ")の条件に\\n", "a line feed inside a link"),
    ("strings_de.rc", "((Lizenzvereinbarung)) zu.", "Lizenzvereinbarung zu.", "has 0 links, English 1"),
    ("strings_it.rc", "((Contratto di licenza))\"", "((Contratto))((di licenza))\"", "has 2 links"),
    ("strings_fr.rc", "maintenant\\nKorvel", "maintenant Korvel", "has 0 line feeds, English 1"),
    ("strings_it.rc", '"Installa"', '""', "is empty"),
    ("strings_es.rc", "SUBLANG_SPANISH_MODERN", "SUBLANG_SPANISH", "es is 3082"),
    ("strings_uz.rc", '"Yopish"', '"Yop\\xa0ish"', 'escape "\\x"'),
    ("strings_pt-BR.rc", '"Fechar"', 'L"Fechar"', "wide string"),
    ("strings_zh-CN.rc", "#pragma code_page(65001)\n", "", "no #pragma code_page(65001)"),
    ("strings_tr.rc", '"Korvel Browser yüklenemedi"', '"Korvel yüklenemedi"', "lacks 'Korvel Browser'"),
    ("strings_ja.rc", "Korvel\u00a0Browser を使用", "Korvel Browser を使用", "lacks 'Korvel\\xa0Browser'"),
    ("strings_cs.rc", "alespoň 600 MB", "alespoň 500 MB", "lacks '600'"),
    ("strings_kk.rc", "x64 браузерін", "64 браузерін", "lacks 'x64'"),
    ("strings_uk.rc", "IDS_BUTTON_CANCEL ", "IDS_BUTTON_CANSEL ", "unknown string id IDS_BUTTON_CANSEL"),
    ("strings_kk.rc", None, None, "no table for kk"),
]


def self_test(directory):
    failures = 0
    ids_name = "string_ids.h"
    with tempfile.TemporaryDirectory() as work:
        def fresh_copy():
            root = tempfile.mkdtemp(dir=work)
            shutil.copytree(directory, os.path.join(root, "strings"))
            shutil.copy(os.path.join(directory, os.pardir, ids_name), root)
            return os.path.join(root, "strings"), os.path.join(root, ids_name)

        tables, ids = fresh_copy()
        found = check(tables, ids)
        if found:
            failures += 1
            print("FAIL: the tables as they are should pass:\n  " + "\n  ".join(found))
        for name, old, new, expected in SELF_TEST_FAULTS:
            tables, ids = fresh_copy()
            path = os.path.join(tables, name)
            if old is None:
                os.remove(path)
            else:
                text = open(path, encoding="utf-8").read()
                broken = old.sub(new, text, count=1) if hasattr(old, "sub") else text.replace(old, new, 1)
                if broken == text:
                    failures += 1
                    print("FAIL: %s has no %r to break" % (name, getattr(old, "pattern", old)))
                    continue
                open(path, "w", encoding="utf-8").write(broken)
            found = check(tables, ids)
            if not any(expected in problem for problem in found):
                failures += 1
                print("FAIL: %s broken (%s) not reported; got:\n  %s"
                      % (name, expected, "\n  ".join(found) or "nothing"))
    print("self-test: %d faults, %s" % (len(SELF_TEST_FAULTS), "ok" if not failures else
                                        "%d failures" % failures))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("directory")
    parser.add_argument("--ids", help="header with the IDS_ #defines (default DIR/../string_ids.h)")
    parser.add_argument("--windres", help="also compile each table with this windres and compare")
    parser.add_argument("--self-test", action="store_true",
                        help="break copies of the tables in DIR and expect each fault to be found")
    args = parser.parse_args()
    if args.self_test:
        return self_test(args.directory)
    ids = args.ids or os.path.join(args.directory, os.pardir, "string_ids.h")
    problems = check(args.directory, ids, args.windres)
    for problem in problems:
        print(problem)
    if problems:
        print("%d problems in the string tables" % len(problems))
        return 1
    print("%d string tables agree with English%s" % (len(LANGUAGES), " and windres" if args.windres else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
