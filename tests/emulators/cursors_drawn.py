"""What each emulator draws for the cursor, as its window's pixels show it (Debian 12's versions).

On the PC overwrite mode shows an underline and insert mode a lower-half block; a terminal that draws
the cursor styles of DECSCUSR gets its underline (3) and its block (1), both blinking. While the program
runs the cursor is light grey: the program sets #aaaaaa where the terminal's own colour is not light grey
already. The emulator's own cursor, before the program and after it, is a block of its own colour.
"""

from dataclasses import dataclass

LIGHT_GREY = (0xAA, 0xAA, 0xAA)
BLACK = (0x00, 0x00, 0x00)
WHITE = (0xFF, 0xFF, 0xFF)


@dataclass(frozen=True)
class Drawn:
    overwrite: str  # the cursor's shape in overwrite mode
    insert: str  # in insert mode
    colour: tuple  # its colour while the program runs
    own_colour: tuple  # the emulator's own cursor, a block, before the program and after it


CURSORS = {
    "xterm": Drawn("underline", "block", LIGHT_GREY, BLACK),  # black on white, as xterm starts
    # urxvt and kitty have no Ss in their entries: the program learns the styles from their answers.
    "urxvt": Drawn("underline", "block", LIGHT_GREY, BLACK),
    "st": Drawn("underline", "block", (0xCC, 0xCC, 0xCC), (0xCC, 0xCC, 0xCC)),  # its own light grey, kept
    "kitty": Drawn("underline", "block", (0xCC, 0xCC, 0xCC), (0xCC, 0xCC, 0xCC)),
    # screen passes neither cursor styles nor colours on: the xterm around it keeps its own cursor.
    "screen": Drawn("block", "block", BLACK, BLACK),
    # Alacritty draws its cursor in the text's colour and reports it as rgb:0000/0000/0000: only OSC 112
    # brings its own back.
    "alacritty": Drawn("underline", "block", LIGHT_GREY, (0xC5, 0xC8, 0xC6)),
    "xfce4": Drawn("underline", "block", LIGHT_GREY, WHITE),
    # mlterm ignores OSC 12: its block shows the cell's text colour, its underline the cell's default one,
    # black (a known failure: on the screen's black it does not show).
    "mlterm": Drawn("underline", "block", (0xE5, 0xE5, 0xE5), BLACK),
}
