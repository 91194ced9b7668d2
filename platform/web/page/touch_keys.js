// The row of PC keys that a touch keyboard lacks, for a touch screen: Esc, Tab, Ins, Del, Home, End,
// the four arrows, Enter, Ctrl-Break, and a Ctrl that holds for the next key, from the row or from the
// touch keyboard. Each key goes to the terminal widget as the hardware key's event, so the widget sends
// for it what it sends for that key (the same sequences, the cursor keys in the mode the program set).

// [label, name read out, the key's `key` value, its legacy key code (which the widget reads)]
const KEYS = [
  ["Esc", "Esc", "Escape", 27], ["Tab", "Tab", "Tab", 9], ["Ins", "Ins", "Insert", 45],
  ["Del", "Del", "Delete", 46], ["Home", "Home", "Home", 36], ["End", "End", "End", 35],
  ["←", "Left", "ArrowLeft", 37], ["↑", "Up", "ArrowUp", 38], ["↓", "Down", "ArrowDown", 40],
  ["→", "Right", "ArrowRight", 39], ["Enter", "Enter", "Enter", 13], ["Ctrl-Break", "Ctrl-Break", "Pause", 19],
];

// The legacy key codes of the characters that make a control character with Ctrl (the rest go as
// their key value alone).
function keyCodeOf(character) {
  if (/^[a-z]$/i.test(character)) return character.toUpperCase().charCodeAt(0);
  if (/^[0-9 ]$/.test(character)) return character.charCodeAt(0);
  return { "[": 219, "\\": 220, "]": 221 }[character] ?? 0;
}

function press(textarea, key, code, keyCode, ctrlKey) {
  for (const type of ["keydown", "keyup"]) {
    const event = new KeyboardEvent(type, { key, code, ctrlKey, bubbles: true, cancelable: true });
    // A constructed event's legacy key code is 0 in some engines, whatever it is given.
    Object.defineProperty(event, "keyCode", { value: keyCode });
    textarea.dispatchEvent(event);
  }
}

// Fills `row` with the keys for the widget `term`. Returns the filter for the widget's text: with Ctrl
// held, the first character typed on the touch keyboard goes as Ctrl with that key. A control
// character is a key's already (the touch keyboard's Enter or Backspace), and goes as it is.
export function makeTouchKeys(term, row) {
  let ctrlButton;
  const ctrlHeld = () => ctrlButton.getAttribute("aria-pressed") === "true";
  const holdCtrl = (held) => ctrlButton.setAttribute("aria-pressed", String(held));

  const addButton = (label, name, action) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    if (name !== label) button.setAttribute("aria-label", name);
    // Taking no focus keeps the touch keyboard open.
    button.addEventListener("pointerdown", (event) => event.preventDefault());
    button.addEventListener("click", action);
    row.append(button);
    return button;
  };
  for (const [label, name, key, keyCode] of KEYS) {
    addButton(label, name, () => {
      const ctrl = ctrlHeld();
      holdCtrl(false);
      press(term.textarea, key, key, keyCode, ctrl);
    });
  }
  ctrlButton = addButton("Ctrl", "Ctrl", () => holdCtrl(!ctrlHeld()));
  holdCtrl(false);

  return (text) => {
    if (!ctrlHeld() || text === "") return text;
    holdCtrl(false);
    const [first] = text;
    if (first < " " || first === "\x7f") return text;
    press(term.textarea, first, "", keyCodeOf(first), true);
    return text.slice(first.length);
  };
}
