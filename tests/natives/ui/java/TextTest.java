import javax.microedition.lcdui.TextBox;

import com.movane.kiv.KivDateField;
import com.movane.kiv.KivList;
import com.movane.kiv.KivMIDP;
import com.movane.kiv.KivTextBox;
import com.movane.kiv.KivTextInput;

/**
 * The text box and date-field peers straight through their natives (long texts come
 * back whole, line feeds stay single, the maximum size is the clamped one), then
 * TextBox's argument checks, constraints and edits, each case printing what it returned
 * or threw.
 */
public class TextTest {

    static String codes(String s) {
        if (s == null) {
            return "null";
        }
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            b.append(i == 0 ? "" : " ").append((int) s.charAt(i));
        }
        return "[" + b + "]";
    }

    /** n units of printable text with a line feed every 40 and a unit above 0xFF now and then. */
    static String longText(int n) {
        StringBuffer b = new StringBuffer(n);
        for (int i = 0; i < n; i++) {
            b.append(i % 40 == 39 ? '\n' : i % 97 == 5 ? (char) 0x3042 : (char) ('a' + i % 26));
        }
        return b.toString();
    }

    static String describe(TextBox t) {
        return "\"" + t.getString() + "\" size " + t.size() + " max " + t.getMaxSize();
    }

    // TextField's values, as MIDP gives them
    static final int ANY = 0, EMAILADDR = 1, NUMERIC = 2, PHONENUMBER = 3, URL = 4, DECIMAL = 5;
    static final int PASSWORD = 0x10000, UNEDITABLE = 0x20000, SENSITIVE = 0x40000, NON_PREDICTIVE = 0x80000;
    static final int INITIAL_CAPS_WORD = 0x100000, INITIAL_CAPS_SENTENCE = 0x200000;

    static final int[] LENGTHS = {255, 256, 259, 260, 511, 512, 600, 4999, 5000};

    public static void main(String[] args) {
        final KivTextBox box = new KivTextBox(KivMIDP.TEXT_BOX);
        Case.runAll(new Case[] {
            new Case("constants") {
                protected String run() {
                    return KivTextInput.ANY + " " + KivTextInput.EMAILADDR + " " + KivTextInput.NUMERIC + " "
                            + KivTextInput.PHONENUMBER + " " + KivTextInput.URL + " " + KivTextInput.DECIMAL + ", caps "
                            + KivTextInput.CAPS_UNDEFINE + " " + KivTextInput.CAPS_WORD + " " + KivTextInput.CAPS_SENTENCE
                            + ", changed " + Case.hex(KivTextInput.TEXT_CHANGED) + ", type " + KivTextBox.TYPE
                            + ", component type " + box.getType();
                }
            },
            new Case("a new text box") {
                protected String run() {
                    return "text " + codes(box.getText()) + " length " + box.getTextLength() + " max "
                            + box.getMaxSize() + " caret " + box.getCaretPosition();
                }
            },
            new Case("an empty text") {
                protected String run() {
                    box.setText("");
                    return codes(box.getText());
                }
            },
            new Case("a null text") {
                protected String run() {
                    box.setText(null);
                    return codes(box.getText());
                }
            },
            new Case("long texts come back whole") {
                protected String run() {
                    StringBuffer r = new StringBuffer();
                    for (int i = 0; i < LENGTHS.length; i++) {
                        String t = longText(LENGTHS[i]);
                        box.setText(t);
                        String back = box.getText();
                        r.append(LENGTHS[i]).append(back.equals(t) && box.getTextLength() == t.length() ? " whole" : " CUT")
                                .append(i + 1 < LENGTHS.length ? ", " : "");
                    }
                    return r.toString();
                }
            },
            new Case("a line feed stays one unit") {
                protected String run() {
                    box.setText("a\nb\n\nc");
                    return codes(box.getText());
                }
            },
            new Case("insert in the middle, at the end, null") {
                protected String run() {
                    box.setText("abcdef");
                    box.insertText("XY", 2);
                    box.insertText("!", 8);
                    box.insertText(null, 0);
                    return box.getText();
                }
            },
            new Case("delete") {
                protected String run() {
                    box.deleteText(1, 3);
                    box.deleteText(0, 0);
                    return box.getText() + ", caret within " + (box.getCaretPosition() <= box.getTextLength());
                }
            },
            new Case("a maximum above the limit is clamped") {
                protected String run() {
                    return box.setMaxSize(20000) + " kept " + box.getMaxSize();
                }
            },
            new Case("the limit itself") {
                protected String run() {
                    return "" + box.setMaxSize(5000);
                }
            },
            new Case("5000 units under the clamped maximum") {
                protected String run() {
                    String t = longText(5000);
                    box.setText(t);
                    return "" + box.getText().equals(t);
                }
            },
            new Case("lowering the maximum keeps the first units") {
                protected String run() {
                    box.setText("abcdef");
                    return box.setMaxSize(3) + " " + box.getText();
                }
            },
            new Case("back to unlimited") {
                protected String run() {
                    int r = box.setMaxSize(-1);
                    box.setText("longer than three");
                    return r + " " + box.getText();
                }
            },
            new Case("flags") {
                protected String run() {
                    box.setPassword(true);
                    box.setPredictive(false);
                    box.setSensitive(true);
                    box.setEditable(false);
                    box.setCapitalMode(KivTextInput.CAPS_SENTENCE);
                    box.setAllowedLineBreak(false);
                    box.setConstraints(KivTextInput.NUMERIC | 0x10000);
                    return box.isPassword() + " " + box.isPredictive() + " " + box.isSensitive() + " " + box.isEditable()
                            + " " + box.getCapitalMode() + " " + box.isAllowedLineBreak() + " " + Case.hex(box.getConstraints());
                }
            },
            new Case("title, indicator, null and set") {
                protected String run() {
                    box.setTitle("Name");
                    box.setTitle(null);
                    box.setInputModeText("Abc");
                    box.setInputModeText(null);
                    return "ok";
                }
            },
            new Case("verifyString") {
                protected String run() {
                    return KivTextInput.verifyString(null, 0) + " " + KivTextInput.verifyString("12a", KivTextInput.NUMERIC);
                }
            },
        });

        final KivDateField field = new KivDateField(KivMIDP.DATE_FIELD);
        Case.runAll(new Case[] {
            new Case("date field constants") {
                protected String run() {
                    return "type " + KivDateField.TYPE + " " + field.getType() + ", modes " + KivDateField.DATE + " "
                            + KivDateField.TIME + " " + KivDateField.DATE_TIME + ", changed " + Case.hex(KivDateField.TIME_CHANGED)
                            + ", as a list's " + (KivDateField.TIME_CHANGED == KivList.SELECTION_CHANGED);
                }
            },
            new Case("a new date field") {
                protected String run() {
                    return "valid " + field.isValid() + " mode " + field.getInputMode();
                }
            },
            new Case("29 March 2024, 23:59") {
                protected String run() {
                    field.setTime(2024, (byte) 2, (byte) 29, (byte) 23, (byte) 59);
                    return field.isValid() + " " + field.getYear() + "-" + field.getMonth() + "-" + field.getDay() + " "
                            + field.getHour() + ":" + field.getMinute();
                }
            },
            new Case("mode, title, invalidate") {
                protected String run() {
                    field.setInputMode(KivDateField.TIME);
                    field.setTitle("When");
                    field.setTitle(null);
                    int mode = field.getInputMode();
                    field.invalidate();
                    return "mode " + mode + " valid " + field.isValid();
                }
            },
        });

        Case.runAll(new Case[] {
            new Case("maximum size 0") {
                protected String run() {
                    return describe(new TextBox("t", "", 0, ANY));
                }
            },
            new Case("constraint 6") {
                protected String run() {
                    return describe(new TextBox("t", "", 10, 6));
                }
            },
            new Case("a text longer than the maximum") {
                protected String run() {
                    return describe(new TextBox("t", "abcdef", 5, ANY));
                }
            },
            new Case("letters in a numeric box") {
                protected String run() {
                    return describe(new TextBox("t", "12a", 10, NUMERIC));
                }
            },
            new Case("a maximum of 20000 is clamped") {
                protected String run() {
                    return describe(new TextBox("t", "abc", 20000, ANY | SENSITIVE));
                }
            },
            new Case("6000 units fit 10000 asked but not the 5000 granted") {
                protected String run() {
                    return describe(new TextBox("t", longText(6000), 10000, ANY));
                }
            },
            new Case("5000 units with line feeds") {
                protected String run() {
                    String t = longText(5000);
                    TextBox b = new TextBox("t", t, 5000, ANY);
                    char[] back = new char[5000];
                    int n = b.getChars(back);
                    return b.getString().equals(t) + " " + b.size() + " " + n + " " + new String(back).equals(t);
                }
            },
            new Case("null text, null title") {
                protected String run() {
                    return describe(new TextBox(null, null, 4, NUMERIC));
                }
            },
        });

        // each constraint against texts it takes and refuses
        final String[] texts = {"", "-", "-12", "1-2", "3.25", ".5", "1.2.3", "+44 (20) 7946-0018", "*#31#", "a@b.c",
                "http://x.y/?q=1", "two\nlines"};
        final int[] kinds = {ANY, EMAILADDR, NUMERIC, PHONENUMBER, URL,
                DECIMAL, NUMERIC | PASSWORD,
                ANY | UNEDITABLE | NON_PREDICTIVE | INITIAL_CAPS_WORD,
                ANY | INITIAL_CAPS_SENTENCE};
        Case[] table = new Case[kinds.length];
        for (int k = 0; k < kinds.length; k++) {
            final int kind = kinds[k];
            table[k] = new Case("constraints " + Case.hex(kind)) {
                protected String run() {
                    TextBox b = new TextBox("t", null, 40, kind);
                    StringBuffer r = new StringBuffer();
                    for (int i = 0; i < texts.length; i++) {
                        try {
                            b.setString(texts[i]);
                            r.append('+');
                        } catch (IllegalArgumentException e) {
                            r.append('-');
                        }
                    }
                    return r + " constraints " + Case.hex(b.getConstraints());
                }
            };
        }
        Case.runAll(table);

        final TextBox t = new TextBox("Edit", "hello", 10, ANY);
        final TextBox n = new TextBox("Number", "-42", 6, NUMERIC);
        Case.runAll(new Case[] {
            new Case("insert at 5") {
                protected String run() {
                    t.insert(" you", 5);
                    return describe(t);
                }
            },
            new Case("insert past the maximum") {
                protected String run() {
                    t.insert("!!", 0);
                    return describe(t);
                }
            },
            new Case("the refused insert changed nothing") {
                protected String run() {
                    return describe(t);
                }
            },
            new Case("delete 4 at 1") {
                protected String run() {
                    t.delete(1, 4);
                    return describe(t);
                }
            },
            new Case("insert before the start and past the end") {
                protected String run() {
                    t.insert("<", -5);
                    t.insert(">", 99);
                    return describe(t);
                }
            },
            new Case("insert chars 1..3 at 1") {
                protected String run() {
                    t.insert("abcde".toCharArray(), 1, 3, 1);
                    return describe(t);
                }
            },
            new Case("insert null") {
                protected String run() {
                    t.insert((String) null, 0);
                    return describe(t);
                }
            },
            new Case("insert chars past the array") {
                protected String run() {
                    t.insert("abc".toCharArray(), 2, 2, 0);
                    return describe(t);
                }
            },
            new Case("insert chars null") {
                protected String run() {
                    t.insert((char[]) null, 0, 0, 0);
                    return describe(t);
                }
            },
            new Case("delete a negative length") {
                protected String run() {
                    t.delete(0, -1);
                    return describe(t);
                }
            },
            new Case("delete past the end") {
                protected String run() {
                    t.delete(3, t.size());
                    return describe(t);
                }
            },
            new Case("delete with an overflowing range") {
                protected String run() {
                    t.delete(1, Integer.MAX_VALUE);
                    return describe(t);
                }
            },
            new Case("setChars 2..5") {
                protected String run() {
                    t.setChars("0123456789".toCharArray(), 2, 4);
                    return describe(t) + " caret <= size " + (t.getCaretPosition() <= t.size());
                }
            },
            new Case("setChars with a negative offset") {
                protected String run() {
                    t.setChars("abc".toCharArray(), -1, 1);
                    return describe(t);
                }
            },
            new Case("setChars longer than the maximum") {
                protected String run() {
                    t.setChars("0123456789abc".toCharArray(), 0, 13);
                    return describe(t);
                }
            },
            new Case("getChars into a short array") {
                protected String run() {
                    return "" + t.getChars(new char[2]);
                }
            },
            new Case("getChars(null)") {
                protected String run() {
                    return "" + t.getChars(null);
                }
            },
            new Case("setChars(null) empties") {
                protected String run() {
                    t.setChars(null, 5, 5);
                    return describe(t);
                }
            },
            new Case("setString(null) empties") {
                protected String run() {
                    t.setString("abcdef");
                    t.setString(null);
                    return describe(t);
                }
            },
            new Case("a line feed is one unit") {
                protected String run() {
                    t.setString("a\nb");
                    return codes(t.getString()) + " size " + t.size();
                }
            },
            new Case("setMaxSize(0)") {
                protected String run() {
                    return "" + t.setMaxSize(0);
                }
            },
            new Case("setMaxSize(2) cuts") {
                protected String run() {
                    t.setString("abcdef");
                    return t.setMaxSize(2) + " " + describe(t);
                }
            },
            new Case("setMaxSize(9000) is clamped, then used") {
                protected String run() {
                    int granted = t.setMaxSize(9000);
                    String full = longText(granted);
                    t.setString(full);
                    String result = granted + " " + t.size() + " " + t.getString().equals(full);
                    try {
                        t.insert("x", 0);
                        result += ", one more taken";
                    } catch (IllegalArgumentException e) {
                        result += ", one more refused";
                    }
                    return result;
                }
            },
            new Case("numeric: insert a letter") {
                protected String run() {
                    n.insert("x", 1);
                    return describe(n);
                }
            },
            new Case("numeric: insert a minus inside") {
                protected String run() {
                    n.insert("-", 2);
                    return describe(n);
                }
            },
            new Case("numeric: insert digits") {
                protected String run() {
                    n.insert("17", 3);
                    return describe(n);
                }
            },
            new Case("numeric to decimal keeps the text") {
                protected String run() {
                    n.setConstraints(DECIMAL);
                    n.insert(".", 2);
                    return describe(n) + " constraints " + n.getConstraints();
                }
            },
            new Case("decimal to numeric empties it") {
                protected String run() {
                    n.setConstraints(NUMERIC);
                    return describe(n);
                }
            },
            new Case("setConstraints(6)") {
                protected String run() {
                    n.setString("12");
                    n.setConstraints(6);
                    return describe(n);
                }
            },
            new Case("the refused constraints changed nothing") {
                protected String run() {
                    return describe(n) + " constraints " + n.getConstraints();
                }
            },
            new Case("setInitialInputMode") {
                protected String run() {
                    n.setInitialInputMode("IS_LATIN_DIGITS");
                    n.setInitialInputMode(null);
                    return describe(n);
                }
            },
        });
    }
}
