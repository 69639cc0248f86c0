// The keypad of a touch screen, and which keyboard the console's field asks for beside it. keyboard
// is the field that takes the keys; type(key) brings a key to the console; running() tells whether
// the drill still takes keys.

export function consoleKeypad(keyboard, type, running) {
  const keypad = document.getElementById('keypad');
  const systemKeyboard = document.getElementById('system-keyboard');
  const coarsePointer = matchMedia('(pointer: coarse)');
  let systemKeyboardWanted = false;

  // While the keypad shows, the system's keyboard stays down, unless its own key asks for it.
  function chooseKeyboard() {
    const taking = running();
    keypad.hidden = !coarsePointer.matches || !taking;
    keyboard.inputMode =
        !coarsePointer.matches || (systemKeyboardWanted && taking) ? 'text' : 'none';
    systemKeyboard.setAttribute('aria-pressed', String(systemKeyboardWanted));
  }

  // A key of the keypad goes into the queue as a typed key does.
  function onKeypad(event) {
    const button = event.target.closest('button');
    if (button === null) {
      return;
    }
    if (button === systemKeyboard) {
      systemKeyboardWanted = !systemKeyboardWanted;
      chooseKeyboard();
      keyboard.blur();  // focused anew, the field brings up the keyboard its mode asks for
    } else {
      const key = button.dataset.key;
      type(key.length === 1 ? key.charCodeAt(0) : key);
    }
    keyboard.focus({preventScroll: true});
  }

  keypad.addEventListener('click', onKeypad);

  return {
    chooseKeyboard,
    shown: () => !keypad.hidden,
    // A touch screen, where the keypad shows while the drill takes keys.
    touchScreen: () => coarsePointer.matches,
    // A pointer of another kind, a mouse plugged in or taken away, calls onChange.
    onPointerChange(onChange) {
      // Safari before 14 (iPads kept on iOS 12 and 13) has only the older addListener.
      if (coarsePointer.addEventListener) {
        coarsePointer.addEventListener('change', onChange);
      } else {
        coarsePointer.addListener(onChange);
      }
    },
  };
}
