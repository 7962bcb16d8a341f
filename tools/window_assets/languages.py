"""The window's 16 languages: the letters each one needs, and a sample line for the contact sheet.

The letter lists are what the embedded faces must carry whatever the string tables say; the string
tables under resources/strings/ add any further character they use (see make_fonts.py).
"""

# Characters every language shares: printable ASCII, the no-break spaces, and the typographic
# punctuation and signs that translations of the window's texts use.
COMMON = (
    "".join(chr(c) for c in range(0x20, 0x7F))
    + "\u00A0\u202F\u2009"                    # no-break, narrow no-break and thin spaces
    + "\u00AB\u00BB\u2039\u203A"              # guillemets
    + "\u2018\u2019\u201A\u201C\u201D\u201E"  # quotation marks
    + "\u2010\u2011\u2013\u2014\u2026\u2022\u00B7"
    + "\u00A9\u00AE\u2122\u00B0\u00D7\u2116\u20AC\u00A7"
)

# Letters beyond ASCII, per language code of the installer's language table.
ALPHABETS = {
    "en": "",
    "de": "ÄÖÜäöüß\u1E9E",
    "fr": "ÀÂÆÇÈÉÊËÎÏÔŒÙÛÜŸàâæçèéêëîïôœùûüÿ",
    "it": "ÀÈÉÌÍÎÒÓÙÚàèéìíîòóùú",
    "es": "ÁÉÍÑÓÚÜáéíñóúü¡¿ºª",
    "pt-BR": "ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõú",
    "pt-PT": "ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõú",
    "cs": "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž",
    "tr": "ÇĞİÖŞÜçğıöşü\u20BA",
    # Uzbek in its Latin alphabet (oʻ and gʻ take U+02BB) and its older Cyrillic one.
    "uz": "\u02BB\u02BC\u2019ЎўҚқҒғҲҳ",
    "ru": "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя\u20BD",
    # Ukrainian, with the apostrophe U+02BC; Belarusian's Ў and І ride along for the same brand region.
    "uk": "АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯабвгґдеєжзиіїйклмнопрстуфхцчшщьюя\u02BC\u20B4Ўў",
    "kk": "АӘБВГҒДЕЁЖЗИЙКҚЛМНҢОӨПРСТУҰҮФХҺЦЧШЩЪЫІЬЭЮЯаәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя\u20B8",
    # Chinese and Japanese are drawn with the system's CJK face (see README.md); their string tables
    # still add the Latin and punctuation characters they use.
    "ja": "",
    "zh-CN": "",
    "zh-TW": "",
}

# One line per language for the contact sheet: the first screen's title in that language, followed
# by the letters that most often come out as boxes when a face lacks them.
SAMPLES = {
    "en": "You can install Korvel Browser now \u2014 \u201CQuick\u201D & 100% ready",
    "de": "Sie können Korvel Browser jetzt installieren \u2014 Größe, Übersicht, \u201EÄrger\u201C",
    "fr": "Vous pouvez installer Korvel Browser dès maintenant \u2014 \u00AB\u202FÇa marche\u202F\u00BB, œuvre",
    "it": "Ora puoi installare Korvel Browser \u2014 perché è già così",
    "es": "Ya puedes instalar Korvel Browser \u2014 ¿Listo? ¡Sí! Año, información",
    "pt-BR": "Você já pode instalar o Korvel Browser \u2014 instalação, opções",
    "pt-PT": "Já pode instalar o Korvel Browser \u2014 transferência concluída",
    "cs": "Nyní můžete nainstalovat Korvel Browser \u2014 příliš žluťoučký kůň",
    "tr": "Korvel Browser\u2019ı şimdi yükleyebilirsiniz \u2014 İğ, ış, ğüşöç",
    "uz": "Korvel Browser\u2019ni hozir o\u02BBrnatishingiz mumkin \u2014 g\u02BBoya, sho\u02BBx",
    "ru": "Вы можете установить Korvel Browser прямо сейчас \u2014 \u00ABЁлка\u00BB, №\u00A01",
    "uk": "Ви можете встановити Korvel Browser просто зараз \u2014 Ґанок, Їжак, п\u02BCять, Євген",
    "kk": "Korvel Browser-ді қазір орнатуға болады \u2014 Әә Ғғ Ққ Ңң Өө Ұұ Үү Һһ Іі",
    "ja": "Korvel Browser を今すぐインストールできます",
    "zh-CN": "现在即可安装 Korvel Browser",
    "zh-TW": "現在即可安裝 Korvel Browser",
}

CJK_LANGUAGES = ("ja", "zh-CN", "zh-TW")


def is_cjk(ch):
    """True for the ideographs, kana, Hangul and the CJK punctuation and full-width forms."""
    c = ord(ch)
    return (0x2E80 <= c <= 0x9FFF or 0xAC00 <= c <= 0xD7AF or 0xF900 <= c <= 0xFAFF
            or 0xFE30 <= c <= 0xFE4F or 0xFF00 <= c <= 0xFFEF or 0x20000 <= c <= 0x3FFFF)
