// The judge of what a screen reader heard, under node alone: how it takes what Orca says of a
// log's lines, and each way it fails them.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {unheard} from './hearing.mjs';

// The judge of what was heard, on what Orca says of a log: the way it cuts and strips lines, and
// the ways it fails them.
test('what was heard is judged against the log\'s lines', () => {
  const lines =
      ['Hello there my friend.', '3  +  4  =', 'Right!', '5  +  1  =', 'Right!', '2  +  2  ='];
  const cases = [
    {
      said: [
        'Screen reader on.', 'Hello there my friend.', ' 3   4  ', 'Right! 5   1  ', 'Right!', '2 2'
      ],
      faults: []
    },
    {said: ['Hello.', ' There my friend. 3 plus 4 equals', 'Right! 5 1', 'Right! 2 2'], faults: []},
    {
      said: ['3 4', 'Hello there my friend.', 'Right! 5 1', 'Right! 2 2'],
      faults: ['heard out of order: "3  +  4  ="']
    },
    {
      said: ['Hello there my friend. 3 4', 'Right! 5 1', '2 2'],
      faults: ['heard out of order: "Right!"']
    },
    {
      said: ['Hello there my friend. 3 4', 'Right! 5 1'],
      faults: ['heard out of order: "Right!"', 'never heard: "2  +  2  ="']
    },
    {
      said: ['Hello there my friend. 3 4', 'Right! 5 1', '5 1', 'Right! 2 2'],
      faults: ['heard again: "5 1"']
    },
    {
      said: ['Hello there my friend.', 'Hello there my friend. 3 4', 'Right! 5 1', 'Right! 2 2'],
      faults: ['heard again: "hello there my friend"']
    },
    // A wrong answer's sum ends with the numbers of the problem that follows it.
    {
      said: ['Hello there my friend.', '3 4', 'Sorry, 3 plus 4 equals 5 1', 'Right! 2 2'],
      lines: [
        'Hello there my friend.', '3  +  4  =', 'Sorry, 3 plus 4 equals 5', '1  +  2  =', 'Right!',
        '2  +  2  ='
      ],
      faults: ['never heard: "1  +  2  ="']
    },
    {
      said: ['Hello there my friend.', '3 4', 'Sorry, 3 plus 4 equals 6', '2 6', 'Right! 2 2'],
      lines: [
        'Hello there my friend.', '3  +  4  =', 'Sorry, 3 plus 4 equals 6', '2  +  6  =', 'Right!',
        '2  +  2  ='
      ],
      faults: []
    },
    {
      said: ['Hello there my friend. 3 4', 'Right! 2 2', 'Right! 5 1'],
      faults: ['heard out of order: "Right!"', 'heard out of order: "2  +  2  ="']
    },
    // A verdict heard as the window went, and told again once it was back with the problem
    // written meanwhile: once more is allowed for the lines told again, and no more.
    {
      said: [
        'Hello there my friend. 3 4', 'Sorry, 3 plus 4 equals 5', 'Frame.',
        'Sorry, 3 plus 4 equals 5 2 2'
      ],
      lines: ['Hello there my friend.', '3  +  4  =', 'Sorry, 3 plus 4 equals 5', '2  +  2  ='],
      givenAgain: ['Sorry, 3 plus 4 equals 5', '2  +  2  ='],
      faults: []
    },
    {
      said: [
        'Hello there my friend. 3 4', 'Sorry, 3 plus 4 equals 5', 'Sorry, 3 plus 4 equals 5',
        'Sorry, 3 plus 4 equals 5 2 2'
      ],
      lines: ['Hello there my friend.', '3  +  4  =', 'Sorry, 3 plus 4 equals 5', '2  +  2  ='],
      givenAgain: ['Sorry, 3 plus 4 equals 5', '2  +  2  ='],
      faults: ['heard again: "sorry 3 4 5"']
    },
  ];
  for (const {said, faults, lines: logged = lines, givenAgain} of cases) {
    assert.deepEqual(unheard(logged, said, {givenAgain}), faults, said.join(' | '));
  }
});
