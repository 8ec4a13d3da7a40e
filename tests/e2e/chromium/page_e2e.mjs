// The page end to end: served from 127.0.0.1, driven in headless Chromium through the DevTools
// protocol, its Web MIDI over the sequencer stand-in (LD_PRELOAD), whose log shows the bytes that
// reach each port. Every case has a profile, a log and a server of its own, removed at its end.
//
// Usage: node page_e2e.mjs PAGE_FOLDER SEQSTUB_LIBRARY SERVE_SCRIPT
import puppeteer from 'puppeteer-core';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [pageFolder, seqstub, serveScript] = process.argv.slice(2);
const chromium = '/usr/lib/chromium/chromium';
const title = 'dodoraz - Configuration Utility';
const Header = [0xf0, 0x00, 0x21, 0x7f, 0x12, 0x00];

// The message the device must get for these values (list indexes, slider position).
function message(s) {
  const period = 16383 - s.scanrate;
  return [...Header, s.mode & 0x7f, (period >> 7) & 0x7f, period & 0x7f, s.curve & 0x7f,
          s.channel & 0x7f, 0x00, s.pot1 & 0x7f, s.pot2 & 0x7f, s.pot3 & 0x7f, 0x00, 0xf7];
}
const hex = bytes => bytes.map(b => b.toString(16).padStart(2, '0')).join(' ');

// Waits up to `ms` for `test` to give a value other than undefined/false.
async function until(what, ms, test) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value !== undefined && value !== false)
      return value;
    if (Date.now() > end)
      throw new Error(`waited ${ms} ms for ${what}`);
    await new Promise(r => setTimeout(r, 50));
  }
}

async function serve() {
  const server = spawn('python3', [serveScript, pageFolder, '0'], {stdio: ['ignore', 'pipe', 'pipe']});
  let errors = '';
  server.stderr.on('data', d => { errors += d; });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error(`the server gave no address in 10 s: ${errors}`));
    }, 10000);
    server.stdout.on('data', d => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.slice(0, text.indexOf('\n')).trim());
      }
    });
  });
  return {url, stop: () => { server.kill(); return errors; }};
}

// One browser with its own profile, ports and log; `permission`: 'granted' or 'denied'.
async function session({ports, permission = 'granted'}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dodoraz-web-e2e-'));
  const log = path.join(dir, 'sequencer.log');
  fs.writeFileSync(log, '');
  const control = path.join(dir, 'unplugged');
  fs.writeFileSync(control, '');
  const server = await serve();
  let browser;
  try {
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: path.join(dir, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    // Its crash reports and caches stay in the case's folder too.
    env: {...process.env, HOME: dir, XDG_CONFIG_HOME: dir, XDG_CACHE_HOME: dir,
          LD_PRELOAD: seqstub, SEQSTUB_PORTS: ports.join('|'), SEQSTUB_LOG: log,
          SEQSTUB_USER_CLIENTS: '1', SEQSTUB_CONTROL: control},
    protocolTimeout: 30000, timeout: 30000,
  });
  } catch (e) {
    server.stop();
    fs.rmSync(dir, {recursive: true, force: true});
    throw e;
  }
  const origin = new URL(server.url).origin;
  const cdp = await browser.target().createCDPSession();
  if (permission === 'granted')
    await cdp.send('Browser.grantPermissions', {origin, permissions: ['midi', 'midiSysex']});
  else
    for (const sysex of [false, true])
      await cdp.send('Browser.setPermission',
                     {origin, permission: {name: 'midi', sysex}, setting: 'denied'});
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', e => pageErrors.push(e.message));
  const open = async () => {
    await page.goto(server.url);
    await page.waitForSelector('body[data-started="true"]', {timeout: 20000});
  };
  await open();
  const sent = () => fs.readFileSync(log, 'utf8').split('\n').filter(l => /^\d+\t/.test(l))
                         .map(l => { const [index, port, bytes] = l.split('\t'); return {index: +index, port, bytes}; });
  const close = async () => {
    await browser.close();
    server.stop();
    fs.rmSync(dir, {recursive: true, force: true});
    assert.deepEqual(pageErrors, []);
  };
  // Unplugs the entries given (indexes in `ports`), plugs the others in, and waits until the
  // page's Web MIDI shows the port of `name` in that state.
  const unplug = async (indexes, name, state) => {
    fs.writeFileSync(control, indexes.join(' '));
    try {
      // Chromium drops a port that went away from the outputs, where others keep it disconnected.
      await until(`"${name}" ${state}`, 10000, () => page.evaluate((name, state) => {
        let now = 'disconnected';
        Module.webMidi.access.outputs.forEach(port => { if (port.name === name) now = port.state; });
        return now === state;
      }, name, state));
    } catch (e) {
      const ports = await page.evaluate(() => {
        const list = [];
        Module.webMidi.access.outputs.forEach(p => list.push([p.name, p.state]));
        return JSON.stringify(list);
      });
      e.message += `\nthe page's outputs: ${ports}\nthe stand-in's log:\n${fs.readFileSync(log, 'utf8')}`;
      throw e;
    }
  };
  return {page, sent, open, close, log, unplug};
}

// What the user sees.
const seen = page => page.evaluate(() => {
  const list = id => {
    const e = document.getElementById(id);
    return {entries: [...e.options].map(o => o.textContent), selected: e.selectedIndex};
  };
  const box = document.getElementById('errorbox');
  return {
    title: document.title,
    caption: document.getElementById('caption').textContent,
    ports: list('MIDIOutCombo'), mode: list('ModeCBox').selected, curve: list('RCBox').selected,
    channel: list('MCBox').selected, pot1: list('P1Box').selected, pot2: list('P2Box').selected,
    pot3: list('P3Box').selected, scanrate: Number(document.getElementById('SRBar').value),
    timing: document.getElementById('SRLabel').textContent,
    send: document.getElementById('SendBtn').textContent,
    box: box.open ? {title: document.getElementById('errorbox-title').textContent,
                     text: document.getElementById('errorbox-text').textContent} : null,
  };
});

async function closeBox(page) {
  await page.click('#errorbox-ok');
  await until('the box to close', 5000, () => page.evaluate(() => !document.getElementById('errorbox').open));
}

// Sets the controls as a user does: picks in the lists, the slider by its input.
async function choose(page, s) {
  const pick = async (id, index) => {
    const text = await page.evaluate((id, index) => document.getElementById(id).options[index].value, id, index);
    await page.select('#' + id, text);
  };
  await pick('ModeCBox', s.mode);
  await pick('RCBox', s.curve);
  await pick('MCBox', s.channel);
  await pick('P1Box', s.pot1);
  await pick('P2Box', s.pot2);
  await pick('P3Box', s.pot3);
  await page.$eval('#SRBar', (bar, value) => {
    bar.value = String(value);
    bar.dispatchEvent(new Event('input', {bubbles: true}));
  }, s.scanrate);
}

const Defaults = {mode: 0, scanrate: 1, curve: 0, channel: 0, pot1: 7, pot2: 8, pot3: 9};
const cases = [];
const test = (name, run) => cases.push({name, run});

test('the window at the first start, and the exact 17 bytes at the chosen port', async () => {
  const s = await session({ports: ['zerlan:zerlan MIDI 1', 'Synth:Synth port']});
  try {
    let v = await seen(s.page);
    assert.equal(v.title, title);
    assert.equal(v.caption, 'zerlan Settings utility');
    assert.deepEqual(v.ports.entries, ['(choose the device\'s port)', 'zerlan MIDI 1', 'Synth port']);
    assert.equal(v.ports.selected, 0);
    assert.equal(v.timing, '7000.80 uS / 142.84 Hz');
    assert.equal(v.box, null);
    assert.deepEqual({mode: v.mode, scanrate: v.scanrate, curve: v.curve, channel: v.channel,
                      pot1: v.pot1, pot2: v.pot2, pot3: v.pot3}, Defaults);
    await s.page.select('#MIDIOutCombo', 'zerlan MIDI 1');
    // Every caption the button shows, in order.
    await s.page.evaluate(() => {
      window.captions = [];
      const button = document.getElementById('SendBtn');
      new MutationObserver(() => window.captions.push(button.textContent))
          .observe(button, {childList: true, characterData: true, subtree: true});
    });
    const table = [
      {settings: Defaults, button: 'left'},
      {settings: {mode: 2, scanrate: 16383, curve: 8, channel: 15, pot1: 127, pot2: 0, pot3: 64}, button: 'right'},
      {settings: {mode: 1, scanrate: 8192, curve: 3, channel: 9, pot1: 65, pot2: 80, pot3: 1}, button: 'middle'},
      {settings: {mode: 0, scanrate: 0, curve: 7, channel: 0, pot1: 0, pot2: 0, pot3: 0}, button: 'left'},
    ];
    for (const [n, row] of table.entries()) {
      await choose(s.page, row.settings);
      await s.page.click('#SendBtn', {button: row.button});
      const got = await until(`send ${n + 1}`, 5000, () => s.sent().length === n + 1 && s.sent());
      assert.deepEqual(got[n], {index: 0, port: 'zerlan:zerlan MIDI 1', bytes: hex(message(row.settings))},
                       `send ${n + 1}, ${row.button} button`);
      const captions = await until('"Done!" and back', 5000, () => s.page.evaluate(
          count => window.captions.length === count && window.captions, 2 * (n + 1)));
      assert.deepEqual(captions.slice(-2), ['Done!', 'Send Configuration!']);
    }
    v = await seen(s.page);
    assert.equal(v.timing, '7001.20 uS / 142.83 Hz');
    assert.equal(v.box, null);
  } finally {
    await s.close();
  }
});

test('entry 0 stands for no port: a send shows what to do and sends nothing', async () => {
  const s = await session({ports: ['zerlan:zerlan MIDI 1']});
  try {
    await s.page.click('#SendBtn');
    const v = await until('the box', 5000, async () => { const v = await seen(s.page); return v.box && v; });
    assert.deepEqual(v.box, {title, text: 'No MIDI output port is chosen.'});
    assert.equal(v.send, 'Send Configuration!');
    await closeBox(s.page);
    assert.deepEqual(s.sent(), []);
  } finally {
    await s.close();
  }
});

test('no MIDI outputs: one box says what to do', async () => {
  const s = await session({ports: []});
  try {
    const v = await until('the box', 5000, async () => { const v = await seen(s.page); return v.box && v; });
    assert.deepEqual(v.box, {title, text: 'No MIDI output port was found: plug in the device, then reload the page.'});
    await closeBox(s.page);
    assert.equal((await seen(s.page)).box, null, 'one box only');
  } finally {
    await s.close();
  }
});

test('MIDI access refused: one box says what to do, a send says it again and sends nothing', async () => {
  const s = await session({ports: ['zerlan:zerlan MIDI 1'], permission: 'denied'});
  try {
    const text = 'MIDI access was refused: allow MIDI for this page in the browser\'s site settings, then reload the page.';
    let v = await until('the box', 5000, async () => { const v = await seen(s.page); return v.box && v; });
    assert.deepEqual(v.box, {title, text});
    await closeBox(s.page);
    assert.equal((await seen(s.page)).box, null, 'one box only');
    await s.page.click('#SendBtn');
    v = await until('the box', 5000, async () => { const v = await seen(s.page); return v.box && v; });
    assert.deepEqual(v.box, {title, text});
    assert.deepEqual(s.sent(), []);
  } finally {
    await s.close();
  }
});

test('values kept across a reload, in the settings file\'s text', async () => {
  const s = await session({ports: ['zerlan:zerlan MIDI 1', 'Synth:Synth port']});
  try {
    const chosen = {mode: 1, scanrate: 12000, curve: 8, channel: 15, pot1: 127, pot2: 64, pot3: 3};
    await s.page.select('#MIDIOutCombo', 'Synth port');
    await choose(s.page, chosen);
    await s.open(); // the reload hides the page first
    const v = await seen(s.page);
    assert.deepEqual({mode: v.mode, scanrate: v.scanrate, curve: v.curve, channel: v.channel,
                      pot1: v.pot1, pot2: v.pot2, pot3: v.pot3}, chosen);
    assert.equal(v.ports.selected, 2);
    assert.equal(await s.page.evaluate(() => localStorage.getItem('zavezudoz.INI')),
                 '[MIDI I/O]\nMIDIOutIDX=2\n[Settings]\nScanmatrix Type=1\nScanrate=12000\n' +
                 'Response Curve=8\nMIDI Channel=15\nPot1 Controller=127\nPot2 Controller=64\n' +
                 'Pot3 Controller=3\n');
    await s.page.click('#SendBtn');
    const got = await until('the send', 5000, () => s.sent().length === 1 && s.sent());
    assert.deepEqual(got[0], {index: 1, port: 'Synth:Synth port', bytes: hex(message(chosen))});
  } finally {
    await s.close();
  }
});

test('a desktop settings file opened: its values shown and sent, the port kept', async () => {
  const s = await session({ports: ['zerlan:zerlan MIDI 1']});
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dodoraz-web-file-'));
  try {
    // As the Windows program writes it: CRLF, another section of the user's, hexadecimal text.
    const file = path.join(dir, 'zavezudoz.INI');
    fs.writeFileSync(file, '[MIDI I/O]\r\nMIDIOutIDX=3\r\n[Settings]\r\nScanmatrix Type=2\r\n' +
                           'Scanrate=$2000\r\nResponse Curve=5\r\nMIDI Channel=12\r\n' +
                           'Pot1 Controller=1\r\nPot2 Controller=0x40\r\nPot3 Controller=99\r\n' +
                           '[Mine]\r\nkept=yes\r\n');
    await s.page.select('#MIDIOutCombo', 'zerlan MIDI 1');
    const input = await s.page.$('#open-file');
    await input.uploadFile(file);
    const expected = {mode: 2, scanrate: 0x2000, curve: 5, channel: 12, pot1: 1, pot2: 64, pot3: 99};
    const v = await until('the file\'s values', 5000, async () => { const v = await seen(s.page); return v.scanrate === 0x2000 && v; });
    assert.deepEqual({mode: v.mode, scanrate: v.scanrate, curve: v.curve, channel: v.channel,
                      pot1: v.pot1, pot2: v.pot2, pot3: v.pot3}, expected);
    assert.equal(v.ports.selected, 1, 'the port stays as chosen');
    assert.equal(v.timing, '3724.40 uS / 268.50 Hz');
    await s.page.click('#SendBtn');
    const got = await until('the send', 5000, () => s.sent().length === 1 && s.sent());
    assert.deepEqual(got[0], {index: 0, port: 'zerlan:zerlan MIDI 1', bytes: hex(message(expected))});
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
    await s.close();
  }
});

test('a port that leaves and comes back: the send names it, then finds it again by its name', async () => {
  const s = await session({ports: ['zerlan:zerlan MIDI 1', 'Synth:Synth port']});
  try {
    await s.page.select('#MIDIOutCombo', 'zerlan MIDI 1');
    await s.page.click('#SendBtn');
    await until('the first send', 5000, () => s.sent().length === 1);
    await until('"Done!" and back', 5000, async () => (await seen(s.page)).send === 'Send Configuration!');

    await s.unplug([0], 'zerlan MIDI 1', 'disconnected');
    await s.page.click('#SendBtn');
    let v = await until('the box', 5000, async () => { const v = await seen(s.page); return v.box && v; });
    assert.deepEqual(v.box, {title, text: 'The MIDI output port "zerlan MIDI 1" is no longer there.'});
    assert.equal(v.send, 'Send Configuration!');
    await closeBox(s.page);
    assert.equal(s.sent().length, 1, 'nothing sent while it is gone');

    await s.unplug([], 'zerlan MIDI 1', 'connected');
    await s.page.click('#SendBtn');
    const got = await until('the send after the return', 5000, () => s.sent().length === 2 && s.sent());
    assert.deepEqual(got[1], {index: 0, port: 'zerlan:zerlan MIDI 1', bytes: hex(message(Defaults))});
    v = await seen(s.page);
    assert.equal(v.box, null);
    assert.equal(v.ports.entries[v.ports.selected], 'zerlan MIDI 1');
  } finally {
    await s.close();
  }
});

// ONLY=text runs the cases whose names hold the text.
const chosen = cases.filter(c => !process.env.ONLY || c.name.includes(process.env.ONLY));
let failed = 0;
for (const c of chosen) {
  try {
    await c.run();
    console.log(`ok: ${c.name}`);
  } catch (e) {
    failed++;
    console.log(`FAILED: ${c.name}\n${e.stack}`);
  }
}
console.log(`${chosen.length - failed} of ${chosen.length} cases passed`);
process.exit(failed ? 1 : 0);
