"""Writes German/data.xml (all 202 texts and every component caption) from the
English pack and the tables below, and adds the captions of the properties and
search windows to English/data.xml where they are missing.

Every caption English sets must have a German one here (the script stops
otherwise), so the German pack is complete and switching back to English
restores every caption. Run it in this folder: python3 make_captions.py
"""
import re
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

# Captions of windows the English file did not have yet: (key, English).
ENGLISH_ADDITIONS = [
    ("Data.Form5.TabSheet1.Caption", "Default"),
    ("Data.Form5.TabSheet2.Caption", "Details"),
    ("Data.Form5.Label1.Caption", "Filetype:"),
    ("Data.Form5.Label2.Caption", "Location:"),
    ("Data.Form5.Label3.Caption", "Size:"),
    ("Data.Form5.Label4.Caption", "Created:"),
    ("Data.Form5.Label5.Caption", "Attributes:"),
    ("Data.Form5.CheckBox1.Caption", "Readonly"),
    ("Data.Form5.CheckBox2.Caption", "Hidden"),
    ("Data.Form5.CopytoClipboard1.Caption", "Copy to Clipboard"),
    ("Data.Form5.Button1.Caption", "Close"),
    ("Data.Form7.Label1.Caption", "Search"),
    ("Data.Form7.Label2.Caption", "Here you can search for information"),
    ("Data.Form7.Label3.Caption", "Search string"),
    ("Data.Form7.CheckBox2.Caption", "Case-sensitive"),
    ("Data.Form7.GroupBox1.Caption", "Combination"),
    ("Data.Form7.RadioButton1.Caption", "and"),
    ("Data.Form7.RadioButton2.Caption", "or"),
    ("Data.Form7.Button3.Caption", "Search again"),
    ("Data.Form7.Button1.Caption", "Search"),
    ("Data.Form7.Button2.Caption", "Close"),
]

# English caption -> German, for every caption of the English pack.
GERMAN = {
    "&File": "&Datei", "&New": "&Neu", "New": "Neu", "Media Workspace": "Medien-Arbeitsbereich",
    "Playlist Workspace": "Wiedergabelisten-Arbeitsbereich", "&View": "&Ansicht",
    "Player": "Player", "&Windows": "&Fenster", "Cascade": "Überlappend",
    "Tile horizontally": "Untereinander", "Tile vertically": "Nebeneinander",
    "Arrange Icons": "Symbole anordnen", "&Help": "&Hilfe", "About": "Über Quillon",
    "Help": "Hilfe", "Getting started": "Erste Schritte",
    "Check for updates": "Nach Aktualisierungen suchen", "Homepage": "Homepage",
    "Board": "Forum", "Delete Logs": "Protokoll löschen", "Save Logs": "Protokoll speichern",
    "Add files by folder": "Dateien aus Ordner hinzufügen",
    "Please choose a folder you like to search for information":
        "Bitte wählen Sie den Ordner, in dem gesucht werden soll",
    "Please enter the path you like to search in.":
        "Bitte geben Sie den Pfad ein, in dem gesucht werden soll.",
    "Folder": "Ordner", "Options": "Optionen", "Search for": "Suchen nach",
    "Search in Subfolders": "In Unterordnern suchen",
    "Search for files with following text in filename":
        "Nur Dateien mit folgendem Text im Dateinamen",
    "Search for files with a minimum size of": "Nur Dateien mit einer Mindestgröße von",
    "Search for files with a maximum size of": "Nur Dateien mit einer Höchstgröße von",
    "KB": "KB", "OK": "OK", "Cancel": "Abbrechen", "Credits": "Mitwirkende", "Close": "Schließen",
    "Built with Qt, pugixml, GLib and the work of many free software authors.":
        "Erstellt mit Qt, pugixml, GLib und der Arbeit vieler Autoren freier Software.",
    "Clear Window": "Fenster leeren",
    "Add files by playlist": "Dateien aus Wiedergabeliste hinzufügen",
    "Add files by dialog": "Dateien auswählen und hinzufügen", "Exit": "Schließen",
    "&Edit": "&Bearbeiten", "Abort current Action": "Laufende Aktion abbrechen",
    "Selection": "Auswahl", "Select all": "Alle auswählen", "Select none": "Nichts auswählen",
    "Invert selection": "Auswahl umkehren", "Mark": "Markierung", "Mark all": "Alle markieren",
    "Mark none": "Nichts markieren", "Invert mark": "Markierung umkehren",
    "Select marked items": "Markierte Einträge auswählen",
    "Unselect marked items": "Markierte Einträge abwählen", "Remove": "Entfernen",
    "All items": "Alle Einträge", "Marked items": "Markierte Einträge",
    "Selected items": "Ausgewählte Einträge", "Unselected items": "Nicht ausgewählte Einträge",
    "Search": "Suchen", "Search again": "Weitersuchen", "Large Icons": "Große Symbole",
    "Small Icons": "Kleine Symbole", "List": "Liste", "Details": "Details",
    "Log window": "Protokollfenster", "ActionBar": "Aktionsleiste", "&Tools": "E&xtras",
    "Filters": "Filter", "Output": "Ausgabe", "Statistics": "Statistik", "TagEditor": "Tag-Editor",
    "Actions": "Aktionen", "FreeDB Query": "FreeDB-Abfrage", "Settings": "Einstellungen",
    "ScriptEngine": "Skript-Umgebung", "&Output": "A&usgabe", "All Items": "Alle Einträge",
    "Marked Items": "Markierte Einträge", "Selected Items": "Ausgewählte Einträge",
    "Unselected Items": "Nicht ausgewählte Einträge",
    "Send to TagEditor": "An den Tag-Editor senden", "Copy to folder": "In Ordner kopieren",
    "Copy ID3v1 to ID3v2": "ID3v1 nach ID3v2 kopieren",
    "Copy ID3v2 to ID3v1": "ID3v2 nach ID3v1 kopieren", "Delete": "Löschen",
    "View style": "Ansicht", "Properties": "Eigenschaften",
    "Default": "Allgemein", "Filetype:": "Dateityp:", "Location:": "Ort:", "Size:": "Größe:",
    "Created:": "Erstellt:", "Attributes:": "Attribute:", "Readonly": "Schreibgeschützt",
    "Hidden": "Versteckt", "Copy to Clipboard": "In die Zwischenablage kopieren",
    "Here you can search for information": "Hier können Sie nach Informationen suchen",
    "Search string": "Suchbegriff", "Case-sensitive": "Groß-/Kleinschreibung beachten",
    "Combination": "Verknüpfung", "and": "und", "or": "oder",
}
# Where one English caption needs a different German one by place.
GERMAN_BY_KEY = {
    "Data.Form13.TabSheet1.Caption": "Info",
    "Data.Form13.Form13.Caption": "Über Quillon",
    "Data.Form7.Label1.Caption": "Suchen",
}

TEXTS_DE = [
    "Dateien aus Ordner hinzufügen", "Dateien aus Wiedergabeliste hinzufügen", "Dateien hinzufügen...",
    "Aufgaben", "Liste filtern", "Statistik anzeigen", "Tag-Editor öffnen", "Weitere Aktionen",
    "Vorlage ausführen", "Orte", "Laufwerk", "Eigenen Ort hinzufügen...", "Arbeitsbereich öffnen",
    "Zuletzt verwendete Dateien", "Optionen", "Hilfe", "Suchen", "Player", "Status", "ausgewählt",
    "nicht ausgewählt", "markiert", "Verbleibende Zeit: %s", "Einträge", "Datei",
    "Dateien aus Ordner werden hinzugefügt", "Die Datei %s existiert nicht.",
    "%s1 kann nicht bearbeitet werden: Der Tag-Editor kann keine %s2-Dateien bearbeiten.",
    "Kein Tag gelesen", "Dateiname", "Interpret", "Titel", "Länge", "Größe", "Bitrate", "Dateityp",
    "Genre", "Dateidatum", "Album", "Titelnummer", "Jahr", "bereit", "beschäftigt",
    "Abgelegte Dateien werden hinzugefügt", "%s-Tag gefunden",
    "Der Tag von %s konnte nicht gespeichert werden.", "Aus %s wurde kein Tag entfernt.",
    "Dateien werden gelesen", "Die Vorlagendatei existiert nicht mehr.", "Vorlage",
    "Die Datei %s existiert bereits. Möchten Sie sie ersetzen?", "Statistik", "Anzahl der Dateien",
    "Anteil der Dateien", "Mittlere Bitrate (kbit/s)", "Mittlere Länge", "Gesamtgröße",
    "Mittlere Größe", "Typ", "ausgewählt", "Beschreibung", "Details", "Unbekannter Interpret",
    "Unbekannter Titel", "Eigenschaften von", "dd.mm.yyyy hh:nn:ss", "MPEG-Audiostrom", "Version",
    "ja", "Abtastrate", "Kanalmodus", "Dauer", "Erster Frame bei", "Frames", "CRC-Schutz", "nein",
    "Urheberrechtlich geschützt", "Original", "Emphasis", "Encoder", "ID3v1", "ID3v2", "CRC32", "MD5",
    "Gültiger Datenstrom", "Kanäle", "ja (%s)", "Profil", "ja (Version %s)", "Bits pro Sample",
    "Format-Flags", "Anzahl der Frames", "Samples", "Spitzenpegel", "Kompressionsstufe",
    "Kompressionsrate", "ja (nach einem ID3v2-Tag)", "Hersteller",
    "%s1 konnte nicht in %s2 umbenannt werden.", "von", "Filter werden angewendet", "Suche läuft",
    "Dateien werden verglichen", "Name", "Ordner",
    "Eine andere Aktion läuft noch. Bitte warten Sie, bis sie beendet ist, oder brechen Sie sie ab.",
    "Dieser Ordner existiert nicht.",
    "Es wurden keine weiteren Treffer gefunden. Erneut beim ersten Eintrag beginnen?",
    "%s1 kann keinen %s2-Tag enthalten.", "Fortschritt: %s", "Zustand: %s", "alle Einträge",
    "markierte Einträge", "ausgewählte Einträge", "nicht ausgewählte Einträge", "Auswählen",
    "Abwählen", "Entfernen", "Nichts tun", "Tag bearbeiten", "Mit dem Standard-Player öffnen",
    "Alle Einträge löschen", "Alle markierten Einträge löschen", "Alle ausgewählten Einträge löschen",
    "Alle nicht ausgewählten Einträge löschen", "Dieser Dateityp kann nicht abgespielt werden.",
    "Wiedergabeliste", "Datenträger", "Keine Bezeichnung (%s)", "Pfad", "(mehrere)",
    "%s1 konnte nicht nach %s2 kopiert werden.",
    "%s1 konnte nach dem Kopieren nicht gelöscht werden.", "Alle Vorlagen", "Ausgabevorlagen",
    "Funktionsvorlagen", "Eigene Vorlagen", "Skin", "Die Datei %s fehlt.",
    "Die Aktion wurde abgebrochen.", "Die Änderung am %s-Tag dieser Datei speichern?",
    "Dieses Genre steht nicht in der ID3v1-Genreliste. Bitte wählen Sie im Tag-Editor eines aus.",
    "ist", "ist nicht", "ist größer als", "ist kleiner als", "enthält", "enthält nicht",
    '%s1 alle Einträge, deren %s2 %s3 "%s4"',
    "%s1 Dateien wurden nicht an den Tag-Editor gesendet: Er kann keine %s2-Dateien bearbeiten.",
    "Eigenschaften anzeigen", "Verschiedene Interpreten", "Verschiedene Dateitypen",
    "Wiedergabelisten-Vorlagen", "Dateitypen", "Interpreten", "(keine)", "Genres", "Sonstige",
    "Kommentar", "Copyright", "Komponist", "Kodiert von",
    "Eine neuere Version von Quillon ist verfügbar. Die Download-Seite öffnen?",
    "Sie verwenden die neueste Version von Quillon, oder die Informationen zu Aktualisierungen "
    "konnten nicht abgerufen werden.",
    "Disc-ID", "Suchen: %s", "An den Tag-Editor senden", "Dateien umbenennen",
    "Tags durch Erkennung setzen", "Tag-Felder setzen",
    "Der ID3v1-Tag wurde geändert. Speichern?", "Der ID3v2-Tag wurde geändert. Speichern?",
    "Der Datei-Tag wurde geändert. Speichern?", "Datei-Tag", "Angezeigter Tag", "Kein Tag",
    "Einstellungen", "Allgemein", "Orte", "Sprachen", "Skins", "Spalten", "Verschiedenes",
    "Statistik", "Übersicht", "Diagramm der Dateitypen", "Diagramm der Interpreten",
    "Diagramm der Genres", "Aktionen", "Filter", "Vorlagen", "Dateien umbenennen",
    "Tags durch Erkennung setzen / Tags entfernen", "Tag-Felder setzen", "Dateien vergleichen",
    "Medien-Arbeitsbereich %s", "Die Startseite anzeigen", "Einen neuen Medien-Arbeitsbereich öffnen",
    "In den Papierkorb verschieben", "%s konnte nicht in den Papierkorb verschoben werden.",
    "Dateibesitzer",
]
assert len(TEXTS_DE) == 202, len(TEXTS_DE)


def keys_of(root, section):
    """(key, value) of every attribute below a section, in document order."""
    out = []
    top = root.find(section)
    if top is None:
        return out

    def walk(node, path):
        for name, value in node.attrib.items():
            out.append((".".join(path + [name]), value))
        for child in node:
            walk(child, path + [child.tag])

    for child in top:
        walk(child, [section, child.tag])
    return out


def emit_sections(captions):
    """<Data> and <Form1> elements for (key, value) pairs, keeping their order."""
    tree = {}
    for key, value in captions:
        parts = key.split(".")
        node = tree
        for p in parts[:-1]:
            node = node.setdefault(p, {})
        node.setdefault("@", []).append((parts[-1], value))
    out = []

    def emit(name, node, indent):
        attrs = "".join(f" {k}={quoteattr(v)}" for k, v in node.get("@", []))
        children = [(k, v) for k, v in node.items() if k != "@"]
        if not children:
            out.append(f"{indent}<{name}{attrs} />")
            return
        out.append(f"{indent}<{name}{attrs}>")
        for k, v in children:
            emit(k, v, indent + "  ")
        out.append(f"{indent}</{name}>")

    for top in ("Data", "Form1"):
        if top in tree:
            emit(top, tree[top], "  ")
    return "\n".join(out) + "\n"


def texts_xml(texts):
    lines = ["  <ArrayData>", "    <languagearray"]
    for i, t in enumerate(texts):
        lines.append(f"      i_{i}={quoteattr(t)}")
    lines[-1] += " />"
    lines.append("  </ArrayData>")
    return "\n".join(lines) + "\n"


# English: add the missing captions inside its <Data> section.
with open("English/data.xml", encoding="utf-8") as f:
    english = f.read()
have = dict(keys_of(ET.fromstring(english.encode()), "Data"))
missing = [(k, v) for k, v in ENGLISH_ADDITIONS if k not in have]
if missing:
    block = emit_sections(missing)
    inner = re.search(r"  <Data>\n(.*?)  </Data>\n", block, re.S).group(1)
    english = english.replace("  </Data>\n", inner + "  </Data>\n", 1)
    with open("English/data.xml", "w", encoding="utf-8") as f:
        f.write(english)

root = ET.fromstring(english.encode())
captions = keys_of(root, "Data") + keys_of(root, "Form1")
german_captions = []
for key, value in captions:
    if key in GERMAN_BY_KEY:
        german_captions.append((key, GERMAN_BY_KEY[key]))
    elif value in GERMAN:
        german_captions.append((key, GERMAN[value]))
    else:
        raise SystemExit(f"no German caption for {key} = {value!r}")

german = ('<?xml version="1.0" encoding="UTF-8"?>\n<Configuration>\n'
          '  <About Language="Deutsch" Author="Die Quillon-Entwickler" />\n'
          + texts_xml(TEXTS_DE) + emit_sections(german_captions) + "</Configuration>\n")
with open("German/data.xml", "w", encoding="utf-8") as f:
    f.write(german)
