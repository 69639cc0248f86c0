// The drill played in its page as a user plays it: the console window's rules, one by one, from
// the one file opened from disk or from the site served on 127.0.0.1 (ADDITION_DRILL_FORM).

import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';

import {
  dialogue, exitStatus, launchBrowser, ONE_FILE, openDrill, pressWithControl, screen,
  screenLines, serveSite, SITE, sleep, startAgainOffered, startSet, title, type, waitForProblem,
  waitForScreen,
} from './drill_page.mjs';

const FORM = process.env.ADDITION_DRILL_FORM ?? 'one-file';
const REFUSAL = '  Please select a number from 4 to 99 as the largest \n  sum to compute.\n\n';
const INACTIVE_TITLE = '(Inactive addition-drill)';

let browser;
let site;
let url;

before(async () => {
  browser = await launchBrowser();
  if (FORM === 'site') {
    site = await serveSite(SITE);
    url = site.url;
  } else {
    url = pathToFileURL(ONE_FILE).href;
  }
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Each test plays on a page of its own, closed however the test ends.
function play(name, options, game) {
  if (typeof options === 'function') {
    [options, game] = [{}, options];
  }
  it(name, async () => {
    const page = await openDrill(browser, url, options);
    try {
      await game(page);
      assert.deepEqual(page.errors, [], 'the page reported errors');
    } finally {
      await page.closeAll();
    }
  });
}

const lines = (text) => text.split('\n').map((line) => line.trimEnd());

describe(`the drill's page (${FORM})`, () => {
  play('greets byte for byte, running under its title, with the keyboard at the console',
      async (page) => {
        const expected = lines(dialogue.GREETING + dialogue.PROMPT);
        const shown = await screenLines(page);
        assert.equal(shown.length, 25, 'the view is 25 lines');
        assert.deepEqual(shown.slice(0, expected.length), expected);
        assert.ok(shown.slice(expected.length).every((line) => line === ''));
        assert.equal(await title(page), 'addition-drill');
        assert.equal(await page.$eval('#title', (bar) => bar.textContent), 'addition-drill');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
        assert.equal(await startAgainOffered(page), false);
      });

  play('refuses a biggest sum out of range, asks again, and takes one in range', async (page) => {
    await type(page, '3\n');
    const refused = await waitForScreen(page, (text) =>
      text.includes(REFUSAL.trimEnd().replace(/ +\n/g, '\n')) && text.trimEnd().endsWith('(4-99)?'));
    assert.ok(refused.includes(`${dialogue.PROMPT.trimEnd()} 3\n\n`));
    await startSet(page, 99);
    await waitForProblem(page);
  });

  play('Backspace takes back what was typed, never the prompt', async (page) => {
    // Two too many Backspaces at the start of the line, and one within it.
    await page.keyboard.press('Backspace');
    await type(page, '9');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await type(page, '17');
    await page.keyboard.press('Backspace');
    await type(page, '2');
    const text = await waitForScreen(page, /\(4-99\)\? 12$/);
    assert.ok(text.includes(dialogue.PROMPT.trimEnd()), 'the prompt is whole');
    await page.keyboard.press('Enter');
    await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
  });

  play('echoes the characters from 32 to 255 and ignores other keys', async (page) => {
    // "é" is 233, in the console's range; "€" is not, nor are the control keys.
    await type(page, '1');
    for (const key of ['Tab', 'Escape', 'Delete', 'Insert', 'F1']) {
      await page.keyboard.press(key);
    }
    await type(page, 'é€2');
    await waitForScreen(page, /\(4-99\)\? 1é2$/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard',
        'the keyboard stays at the console');
    // The "é" is one character of the line: two Backspaces leave the 1.
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await type(page, '2\n');
    await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
  });

  play('judges right, wrong and too-late answers with their texts', async (page) => {
    await startSet(page, 20);
    let problem = await waitForProblem(page);
    await type(page, `${problem.sum}\n`);
    await waitForScreen(page, /=  \d+\n\n  Right!\n\n {4}\d+/);

    problem = await waitForProblem(page);
    await type(page, `${problem.sum + 1}\n`);
    const {first, second, sum} = problem;
    await waitForScreen(page, (text) =>
      text.includes(`=  ${sum + 1}\n\n  Sorry, ${first} plus ${second} equals ${sum}\n\n`));

    // After the four-second pause, an answer typed a second too late, right or wrong.
    problem = await waitForProblem(page);
    await sleep(7000);
    await type(page, `${problem.sum}\n`);
    await waitForScreen(page, (text) => text.includes(
        '  Sorry, you didn\'t answer within 6 seconds.\n\n  However, you did get the correct answer.'));
    problem = await waitForProblem(page);
    await sleep(7000);
    await type(page, `${problem.sum + 1}\n`);
    await waitForScreen(page, (text) => text.includes(
        `  Sorry, you didn't answer within 6 seconds.\n\n` +
        `  Also, ${problem.first} plus ${problem.second} equals ${problem.sum}`));
  });

  play('keeps keys typed during the pause in a queue of 64, echoed as the next read takes them',
      async (page) => {
        // Sums up to 6, so the queued answers are wrong and each brings a pause of its own.
        await startSet(page, 6);
        const {first, second, sum} = await waitForProblem(page);
        await type(page, `${sum + 1}\n`);
        const sorry = `  Sorry, ${first} plus ${second} equals ${sum}\n\n`;
        await waitForScreen(page, (text) => text.includes(sorry));
        const started = Date.now();
        // 64 keys: 60 blanks, 7, Enter, 8 and 9. The two 5s after them find the queue full.
        await type(page, `${' '.repeat(60)}7\n8955`);
        await sleep(500);
        assert.ok((await screen(page)).trimEnd().endsWith(sorry.trimEnd()),
            'keys typed during the pause are not echoed yet');
        const text = await waitForScreen(page, (text) => /=  {61}7\n\n  Sorry/.test(text));
        const paused = Date.now() - started;
        assert.ok(paused > 3000, `the pause lasted ${paused} ms`);
        // The rest of the queue starts the third answer, after the second answer's pause.
        assert.ok(!/= +89/.test(text));
        // Without the queue's limit, the two 5s would follow.
        await waitForScreen(page, (text) => /=  89$/.test(text.trimEnd()), 10000);
        await type(page, '\n');
        await waitForScreen(page, /=  89\n\n  Sorry/);
      });

  play('takes 512 characters to a line, wrapping at column 80, and ignores more', async (page) => {
    // 510 blanks and 42 fill the line; the 999 after them would make it 42999.
    await type(page, `${' '.repeat(510)}42999`);
    const prompt = dialogue.PROMPT;
    const column = (prompt.length + 510) % 80;
    const text = await waitForScreen(page, (text) => text.trimEnd().endsWith('42'));
    const shown = lines(text);
    assert.equal(shown.at(-1 - shown.slice().reverse().findIndex((line) => line !== '')),
        `${' '.repeat(column)}42`, 'the line continues at the start of the next');
    await type(page, '\n');
    await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
  });

  play('keeps 400 lines, scrolled by the keys and the wheel and back to the cursor on writing',
      async (page) => {
        // Each refusal adds five lines: the entry, an empty line, two of text, an empty line.
        // The entries count up from 100, so that no two stretches of the store look the same.
        let refused = 0;
        const entry = (n) => String(100 + n);
        const refusals = async (count) => {
          for (let i = 0; i < count; ++i) {
            await type(page, `${entry(refused++)}\n`);
            await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)?'));
          }
        };
        await refusals(4);
        const atCursor = await screenLines(page);
        assert.ok(!atCursor.includes(lines(dialogue.GREETING)[0]), 'the greeting scrolled away');
        assert.equal(atCursor.findLastIndex((line) => line !== ''), 24, 'the cursor on the view');

        await page.keyboard.press('PageUp');
        assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[0]);
        await page.keyboard.press('ArrowDown');
        assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[1]);
        await page.keyboard.press('ArrowUp');
        assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[0]);
        await page.keyboard.press('PageDown');
        assert.equal((await screenLines(page))[0], '  sum to compute.', 'line 25 at the top');
        await page.keyboard.press('End');
        assert.deepEqual(await screenLines(page), atCursor);
        await page.keyboard.press('Home');
        await page.mouse.move(300, 300);
        await page.mouse.wheel({deltaY: 400});
        await waitForScreen(page, (text) => lines(text)[0] !== lines(dialogue.GREETING)[0], 2000);
        await page.mouse.wheel({deltaY: -4000});
        await waitForScreen(page, (text) => lines(text)[0] === lines(dialogue.GREETING)[0], 2000);
        // Typing writes, and the view goes back to the cursor.
        await type(page, '5');
        await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)? 5'));
        await page.keyboard.press('Backspace');

        // 17 lines of greeting, then the prompt: past 400 lines, the oldest are pushed out.
        await refusals(86);
        await page.keyboard.press('Home');
        const oldest = await screenLines(page);
        assert.ok(!oldest.some((line) => line.includes('Hello.')), 'the greeting is gone');
        // The prompt of the last refusal is line 17 + 90 * 5 = 467, the store's last: line 68
        // is its first, the empty line after the eleventh entry.
        assert.deepEqual(oldest.slice(0, 6),
            ['', ...lines(REFUSAL).slice(0, 3), `${dialogue.PROMPT}${entry(11)}`, '']
                .map((l) => l.trimEnd()));
        await page.keyboard.press('PageDown');
        await page.keyboard.press('End');
        assert.ok((await screen(page)).trimEnd().endsWith('(4-99)?'));
      });

  play('ends the input with Ctrl+Z, the number before it still read, and goes inactive',
      async (page) => {
        await type(page, '12');
        await pressWithControl(page, 'z');
        await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
        assert.equal(await exitStatus(page), 1);
        assert.ok((await screen(page)).includes(`(4-99)? 12\n${dialogue.FIRST_SET.trim()}`),
            'no line break after the number');
        assert.equal(await title(page), INACTIVE_TITLE);
        assert.equal(await page.$eval('#title', (bar) => bar.textContent), INACTIVE_TITLE);
        assert.ok(await startAgainOffered(page));
        // Typing is ignored; the view still scrolls.
        const shown = await screen(page);
        await type(page, '7\n');
        await sleep(200);
        assert.equal(await screen(page), shown);
        await page.keyboard.press('ArrowDown');
        assert.equal((await screenLines(page))[0], lines(dialogue.GREETING)[1]);
        // Starting again loads the page anew: its text is read once the new page is there.
        await Promise.all([page.waitForNavigation(), page.click('#start-again')]);
        await waitForScreen(page, (text) => text.trimEnd().endsWith('(4-99)?'));
        assert.equal(await title(page), 'addition-drill');
      });

  play('ends the input with Ctrl+D at the start of a line only', async (page) => {
    await type(page, '1');
    await pressWithControl(page, 'd');
    await type(page, '2\n');
    await waitForProblem(page);
    await pressWithControl(page, 'd');
    assert.equal(await exitStatus(page), 1);
    assert.equal(await title(page), INACTIVE_TITLE);
  });

  play('ends the drill at once with Ctrl+C, but copies with it while text is selected',
      async (page) => {
        await startSet(page, 10);
        const problem = await waitForProblem(page);
        await page.evaluate(() => {
          const range = document.createRange();
          range.selectNodeContents(document.getElementById('console'));
          getSelection().removeAllRanges();
          getSelection().addRange(range);
        });
        await page.evaluate(() => document.addEventListener('copy', () => {
          window.copied = String(getSelection());
        }));
        await pressWithControl(page, 'c');
        assert.match(await page.evaluate(() => window.copied) ?? '',
            new RegExp(`${problem.first} {2}\\+ {2}${problem.second}`), 'the selection copied');
        await page.evaluate(() => getSelection().removeAllRanges());
        await type(page, `${problem.sum}\n`);
        await waitForScreen(page, /Right!/);
        await waitForProblem(page);

        await pressWithControl(page, 'c');
        assert.equal(await exitStatus(page), 255);
        const shown = await screen(page);
        await type(page, '5\n');
        await sleep(200);
        assert.equal(await screen(page), shown, 'the console takes no more keys');
        assert.equal(await title(page), 'addition-drill', 'closed, not inactive');
        assert.ok(await startAgainOffered(page));
      });

  play('ends the drill at once with Ctrl+Break, even during the pause', async (page) => {
    await startSet(page, 10);
    const {first, second, sum} = await waitForProblem(page);
    await type(page, `${sum + 1}\n`);
    const sorry = `  Sorry, ${first} plus ${second} equals ${sum}`;
    await waitForScreen(page, (text) => text.includes(sorry));
    await pressWithControl(page, 'Pause');
    assert.ok(await startAgainOffered(page));
    assert.equal(await exitStatus(page), 255);
    assert.ok((await screen(page)).trimEnd().endsWith(sorry), 'nothing written after the end');
  });

  play('ends with the farewell, inactive, after a whole set played', async (page) => {
    await startSet(page, 30);
    for (let n = 1; n <= 50; ++n) {
      const {sum} = await waitForProblem(page);
      await type(page, `${sum}\n`);
      if (n < 50) {
        await waitForScreen(page, (text) => /Right!\n\n {4}\d+ {2}\+ {2}\d+ {2}= *$/.test(text));
      }
    }
    await waitForScreen(page, (text) => text.trimEnd().endsWith(dialogue.QUESTION.trimEnd()));
    assert.equal(await title(page), 'addition-drill');
    await type(page, 'n\n');
    const text = await waitForScreen(page, (text) => text.trimEnd().endsWith('shareware.html'));
    assert.ok(text.includes(dialogue.FAREWELL));
    assert.equal(await exitStatus(page), 0);
    assert.equal(await title(page), INACTIVE_TITLE);
  });

  play('types from the on-screen keyboard of a tablet, focused by a tap',
      {width: 768, height: 1024, hasTouch: true}, async (page) => {
        await page.evaluate(() => document.activeElement.blur());
        await page.tap('#console');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
        // An on-screen keyboard sends text, not keys.
        await page.keyboard.sendCharacter('15');
        await page.$eval('#keyboard', (field) => field.dispatchEvent(new InputEvent('beforeinput',
            {inputType: 'deleteContentBackward', cancelable: true})));
        await page.keyboard.sendCharacter('2');
        await waitForScreen(page, /\(4-99\)\? 12$/);
        await page.$eval('#keyboard', (field) => field.dispatchEvent(new InputEvent('beforeinput',
            {inputType: 'insertLineBreak', cancelable: true})));
        await waitForScreen(page, (text) => text.includes(dialogue.FIRST_SET.trim()));
      });

  for (const [width, height] of [[1366, 768], [1024, 768], [768, 1024], [390, 844]]) {
    play(`shows all 80 columns and 25 lines at ${width} by ${height}`, {width, height},
        async (page) => {
          const fits = await page.evaluate(() => {
            const view = document.getElementById('console');
            const box = view.getBoundingClientRect();
            // Every character as wide as any other, as the columns need.
            const width = (text) => {
              const probe = document.createElement('span');
              probe.textContent = text.repeat(80);
              view.append(probe);
              const measured = probe.getBoundingClientRect().width;
              probe.remove();
              return measured;
            };
            return {
              columns: view.scrollWidth <= view.clientWidth,
              lines: view.scrollHeight <= view.clientHeight + 1,
              onPage: box.left >= 0 && box.right <= document.documentElement.clientWidth,
              monospace: Math.abs(width('i') - width('M')) < 0.5,
            };
          });
          assert.deepEqual(fits, {columns: true, lines: true, onPage: true, monospace: true});
        });
  }

  play('loads nothing beyond its own files and stores nothing', async (page) => {
    await startSet(page, 10);
    const own = FORM === 'site' ? ['', 'index.js', 'index.wasm'].map((file) => url + file) : [url];
    // The one file's WebAssembly comes from inside it, as a data: address.
    const loaded = page.requests.filter((address) => !address.startsWith('data:'));
    assert.deepEqual([...new Set(loaded)].sort(), own.sort());
    const stored = await page.evaluate(async () => ({
      cookies: document.cookie,
      local: localStorage.length,
      session: sessionStorage.length,
      databases: (await indexedDB.databases()).length,
    }));
    assert.deepEqual(stored, {cookies: '', local: 0, session: 0, databases: 0});
  });
});
