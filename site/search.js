// The search of the generated site. The index lies in zoekindex/ as script files that hand
// their data to the functions below, so it loads from a web server and from the disk alike.
// The words are folded as the program folds them (kb/SearchText): compatibility
// decomposition, marks dropped, lower case, a few letters spelled out; a word is a run of letters and digits; the last word of a query
// counts as the beginning of a word.
var QEN = (function () {
    'use strict';
    var PAGE = 20;
    var BLOCK = 32;
    var SPELLED = { '\u00df': 'ss', '\u00e6': 'ae', '\u0153': 'oe', '\u00f8': 'o', '\u0142': 'l', '\u0111': 'd',
        '\u00f0': 'd', '\u00fe': 'th', '\u0131': 'i', '\u03c2': '\u03c3' };
    var MORE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345';
    var LAST = 'abcdefghijklmnopqrstuvwxyz6789-_';
    var data = {};
    var keys = [];
    var keySet = {};
    var longestKey = 0;
    var changes = { d: '', k: [] };
    var changeKeys = {};
    var applications = {};
    // Which of the index's first parts arrived; a part that failed to load or to run leaves
    // the index incomplete, and the reader is told so instead of "nothing found".
    var arrived = { delen: false, wijzigingen: false, applicaties: false };
    var incomplete = false;

    function fold(text) {
        return text.normalize('NFKD').replace(/\p{M}/gu, '').toLowerCase()
            .replace(/[\u00df\u00e6\u0153\u00f8\u0142\u0111\u00f0\u00fe\u0131\u03c2]/g,
                function (c) { return SPELLED[c]; });
    }

    function words(text) {
        return fold(text).match(/[\p{L}\p{N}]+/gu) || [];
    }

    function ids(encoded) {
        var out = [];
        var i;
        if (!encoded) {
            return out;
        }
        if (encoded.charAt(0) === 'd') {
            var previous = 0;
            var value = 0;
            for (i = 1; i < encoded.length; ++i) {
                var c = encoded.charAt(i);
                var more = MORE.indexOf(c);
                if (more >= 0) {
                    value = value * 32 + more;
                } else {
                    previous += value * 32 + LAST.indexOf(c);
                    out.push(previous);
                    value = 0;
                }
            }
        } else {
            var bits = atob(encoded.substring(1));
            for (i = 0; i < bits.length; ++i) {
                var byte = bits.charCodeAt(i);
                for (var bit = 0; bit < 8; ++bit) {
                    if (byte & (1 << bit)) {
                        out.push(i * 8 + bit);
                    }
                }
            }
        }
        return out;
    }

    function fileKey(key) {
        var name = '';
        for (var i = 0; i < key.length; ++i) {
            var c = key.charCodeAt(i);
            name += (c >= 97 && c <= 122) || (c >= 48 && c <= 57) ? key.charAt(i) : '_' + ('000' + c.toString(16)).slice(-4);
        }
        return name;
    }

    function keyOf(word) {
        for (var n = Math.min(word.length, longestKey); n >= 1; --n) {
            if (keySet[word.substring(0, n)]) {
                return word.substring(0, n);
            }
        }
        return word.substring(0, 1);
    }

    function load(sources, done) {
        var left = sources.length;
        if (!left) {
            done();
            return;
        }
        sources.forEach(function (source) {
            var script = document.createElement('script');
            script.src = source;
            script.onload = script.onerror = function (event) {
                if (event.type === 'error') {
                    incomplete = true;
                }
                if (--left === 0) {
                    done();
                }
            };
            document.getElementsByTagName('head')[0].appendChild(script);
        });
    }

    // The problems of one part for a word: all of them and those with the word in the title.
    function fromPart(part, word, prefix, key) {
        var all = {};
        var title = {};
        if (!part) {
            return { all: all, title: title };
        }
        var add = function (encoded, into) {
            ids(encoded).forEach(function (id) { into[id] = true; });
        };
        if (prefix && word.length === key.length) {
            add(part.u, all);
            add(part.t, title);
        } else {
            Object.keys(part.w).forEach(function (w) {
                if (prefix ? w.substring(0, word.length) === word : w === word) {
                    add(part.w[w][0], all);
                    add(part.w[w][1], title);
                }
            });
        }
        return { all: all, title: title };
    }

    // The change part of a word: the one part of all changes, or that of its first character.
    function changeKeyOf(word) {
        return changeKeys[''] ? '' : word.substring(0, 1);
    }

    function matches(word, prefix, replaced) {
        var key = keyOf(word);
        // A part that loaded but never handed over its data is damaged.
        if ((keySet[key] && !data['w' + key]) || (changeKeys[changeKeyOf(word)] && !data['n' + changeKeyOf(word)])) {
            incomplete = true;
        }
        var base = fromPart(data['w' + key], word, prefix, key);
        var changeKey = changeKeyOf(word);
        var changed = fromPart(data['n' + changeKey], word, prefix, changeKey);
        [base.all, base.title].forEach(function (set) {
            Object.keys(replaced).forEach(function (id) { delete set[id]; });
        });
        Object.keys(changed.all).forEach(function (id) { base.all[id] = true; });
        Object.keys(changed.title).forEach(function (id) { base.title[id] = true; });
        return base;
    }

    function parameter(name) {
        var found = null;
        location.search.substring(1).split('&').forEach(function (pair) {
            var at = pair.indexOf('=');
            var key = at < 0 ? pair : pair.substring(0, at);
            if (key === name && found === null) {
                var value = at < 0 ? '' : pair.substring(at + 1).replace(/\+/g, ' ');
                try {
                    found = decodeURIComponent(value);
                } catch (e) {
                    // A broken escape stays as it was typed; the escapes around it that
                    // make whole characters are still read.
                    found = value.replace(/(%[0-9A-Fa-f]{2})+/g, function (run) {
                        try {
                            return decodeURIComponent(run);
                        } catch (e2) {
                            return run;
                        }
                    });
                }
            }
        });
        return found;
    }

    function element(tag, text, className) {
        var node = document.createElement(tag);
        if (text !== undefined) {
            node.appendChild(document.createTextNode(text));
        }
        if (className) {
            node.className = className;
        }
        return node;
    }

    function link(query, page, text) {
        var a = element('a', text, 'qen-bladeren');
        a.href = 'zoeken.html?q=' + encodeURIComponent(query) + (page > 1 ? '&p=' + page : '');
        return a;
    }

    function show(query, found, page) {
        var box = document.getElementById('qen-resultaten');
        var first = (page - 1) * PAGE;
        var shown = found.slice(first, first + PAGE);
        var blocks = {};
        shown.forEach(function (id) { blocks[Math.floor(id / BLOCK)] = true; });
        var sources = Object.keys(blocks).filter(function (b) { return !data['t' + b]; })
            .map(function (b) { return 'zoekindex/t-' + b + '.js'; });
        load(sources, function () {
            Object.keys(blocks).forEach(function (b) {
                if (!data['t' + b]) {
                    incomplete = true;
                }
            });
            box.innerHTML = '';
            if (found.length === 0 && incomplete) {
                box.appendChild(element('h2', 'De zoekindex is onvolledig', 'qen-aantal'));
            } else {
                box.appendChild(element('h2', found.length === 0 ? 'Geen problemen gevonden voor: ' + query
                    : (found.length === 1 ? '1 probleem' : found.length + ' problemen') + ' gevonden voor: ' + query,
                    'qen-aantal'));
            }
            if (incomplete) {
                box.appendChild(element('p', 'De zoekindex op deze site is onvolledig: niet alle problemen kunnen '
                    + 'gevonden worden. Probeer het later opnieuw.', 'qen-onvolledig'));
            }
            if (!shown.length) {
                return;
            }
            var list = element('ol', undefined, 'qen-lijst');
            list.start = first + 1;
            shown.forEach(function (id) {
                var entry = (data['t' + Math.floor(id / BLOCK)] || {})[id] || ['qen' + id + '.html', 0];
                var item = element('li', undefined, 'qen-resultaat');
                var a = element('a', entry[0], 'qen-titel');
                a.href = 'qen' + id + '.html';
                item.appendChild(a);
                item.appendChild(document.createTextNode(' - '));
                item.appendChild(element('span', applications[entry[1]] || '', 'qen-applicatie'));
                list.appendChild(item);
            });
            box.appendChild(list);
            var nav = element('p', undefined, 'qen-navigatie');
            if (page > 1) {
                nav.appendChild(link(query, page - 1, 'Vorige'));
                nav.appendChild(document.createTextNode(' '));
            }
            if (first + PAGE < found.length) {
                nav.appendChild(link(query, page + 1, 'Volgende'));
            }
            box.appendChild(nav);
        });
    }

    function search(query, page) {
        var list = words(query);
        var box = document.getElementById('qen-resultaten');
        if (!list.length) {
            box.innerHTML = '';
            return;
        }
        var replaced = {};
        ids(changes.d).forEach(function (id) { replaced[id] = true; });
        var sources = [];
        var wanted = {};
        list.forEach(function (word) {
            var key = keyOf(word);
            if (keySet[key] && !data['w' + key] && !wanted['w' + key]) {
                wanted['w' + key] = true;
                sources.push('zoekindex/w-' + fileKey(key) + '.js');
            }
            var changeKey = changeKeyOf(word);
            if (changeKeys[changeKey] && !data['n' + changeKey] && !wanted['n' + changeKey]) {
                wanted['n' + changeKey] = true;
                sources.push('zoekindex/n-' + fileKey(changeKey) + '.js');
            }
        });
        load(sources, function () {
            var score = null;
            var inTitle = {};
            list.forEach(function (word, index) {
                var found = matches(word, index === list.length - 1, replaced);
                if (score === null) {
                    score = found.all;
                } else {
                    Object.keys(score).forEach(function (id) {
                        if (!found.all[id]) {
                            delete score[id];
                        }
                    });
                }
                Object.keys(found.title).forEach(function (id) { inTitle[id] = (inTitle[id] || 0) + 1; });
            });
            var result = Object.keys(score).map(Number);
            result.sort(function (a, b) { return (inTitle[b] || 0) - (inTitle[a] || 0) || a - b; });
            show(query, result, page);
        });
    }

    return {
        delen: function (list) {
            arrived.delen = true;
            keys = list;
            keySet = {};
            longestKey = 0;
            keys.forEach(function (key) {
                keySet[key] = true;
                longestKey = Math.max(longestKey, key.length);
            });
        },
        wijzigingen: function (list) {
            arrived.wijzigingen = true;
            changes = list;
            changeKeys = {};
            list.k.forEach(function (key) { changeKeys[key] = true; });
        },
        deel: function (key, part) { data['w' + key] = part; },
        nieuw: function (key, part) { data['n' + key] = part; },
        titels: function (block, titles) { data['t' + block] = titles; },
        applicaties: function (names) {
            arrived.applicaties = true;
            applications = names;
        },
        start: function () {
            var query = parameter('q');
            if (query === null) {
                return;
            }
            Object.keys(arrived).forEach(function (part) {
                if (!arrived[part]) {
                    incomplete = true;
                }
            });
            var page = parseInt(parameter('p') || '1', 10);
            var box = document.getElementById('qen-q');
            if (box) {
                box.value = query;
            }
            search(query, page > 0 ? page : 1);
        },
        fold: fold,
        words: words
    };
}());
